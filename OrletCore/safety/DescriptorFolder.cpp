#include "OrletCore/safety/DescriptorFolder.hpp"

#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/FileStatus.hpp"

#include <string>
#include <utility>

namespace OrletCore::DescriptorFolder {
namespace {

bool closedSinceTheListing(std::error_code error)
{
    return error == std::errc::no_such_file_or_directory;
}

FileIdentity identityOf(const platform::CachedStatus& status)
{
    return {status.device, status.inode};
}

// The open files behind the listed descriptors, read through the descriptor folder. With `only`,
// just those on that file. A descriptor whose status cannot be read is read as the whole list
// reads it.
Pass readDescriptors(int folder, const std::vector<std::uint32_t>& descriptors, const FileIdentity* only)
{
    Pass pass;
    std::vector<VnodeRef> files;
    files.reserve(only ? 1 : descriptors.size());
    for (const std::uint32_t descriptor : descriptors) {
        const std::string name = std::to_string(descriptor);
        std::optional<FileIdentity> identity;
        if (only) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (status) {
                identity = identityOf(*status);
                if (*identity != *only) continue;
            } else if (!closedSinceTheListing(status.error())) {
                return {};
            }
        }
        auto target = platform::readLink(folder, name);
        if (!target) {
            if (!closedSinceTheListing(target.error())) return {};
            pass.vanished = true;
            continue;
        }
        // Sockets, pipes and anonymous kernel objects read as "type:[number]".
        if (!target->starts_with('/')) continue;
        if (!identity) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (!status) {
                if (!closedSinceTheListing(status.error())) return {};
                pass.vanished = true;
                continue;
            }
            identity = identityOf(*status);
            if (only && *identity != *only) continue;
        }
        files.push_back({std::move(*target), *identity});
    }
    pass.files = std::move(files);
    return pass;
}

// A listing of a descriptor folder just opened. The kernel gives the number of open descriptors
// as the folder's size (since Linux 6.2; 0 before), taken here before the listing begins, with the
// folder's identity.
std::optional<Listing> listingOf(int folder, bool countsDescriptors, FileIdentity& identity)
{
    Listing listing;
    if (countsDescriptors) {
        const auto status = platform::openedStatus(folder);
        if (!status) return std::nullopt;
        listing.openCount = status->size < 0 ? 0 : static_cast<std::uint64_t>(status->size);
        identity = {status->device, status->inode};
    }
    auto descriptors = numberedEntries<std::uint32_t>(folder);
    if (!descriptors) return std::nullopt;
    listing.descriptors = std::move(*descriptors);
    return listing;
}

} // namespace

std::optional<std::vector<VnodeRef>> settled(const std::function<std::optional<Listing>()>& list,
                                             const std::function<Pass(const std::vector<std::uint32_t>&)>& readFiles)
{
    std::optional<Listing> listing = list();
    int listings = 1;
    bool churned = false; // a listing was incomplete, or a pass found a listed descriptor closed
    while (listing) {
        if (!listing->isComplete()) {
            churned = true;
        } else {
            // Once the folder has churned, a pass counts only when a later listing confirms it.
            if (churned && listings == maxListings) return std::nullopt;
            Pass pass = readFiles(listing->descriptors);
            if (!pass.files) return std::nullopt;
            if (!churned && !pass.vanished) return std::move(pass.files);
            std::optional<Listing> again = list();
            ++listings;
            if (!again) return std::nullopt;
            if (!pass.vanished && again->isComplete() && again->descriptors == listing->descriptors)
                return std::move(pass.files);
            churned = true;
            listing = std::move(again);
            continue;
        }
        if (listings == maxListings) return std::nullopt;
        listing = list();
        ++listings;
    }
    return std::nullopt;
}

bool Record::neverCompleteLastTime(const FileIdentity& folder)
{
    if (remembered_.load(std::memory_order_acquire) == 0) return false;
    const std::lock_guard lock(mutex_);
    return std::find(neverComplete_.begin(), neverComplete_.end(), folder) != neverComplete_.end();
}

void Record::note(const FileIdentity& folder, bool neverComplete)
{
    if (!neverComplete && remembered_.load(std::memory_order_acquire) == 0) return;
    const std::lock_guard lock(mutex_);
    std::erase(neverComplete_, folder);
    if (neverComplete) {
        if (neverComplete_.size() == mostRemembered) neverComplete_.erase(neverComplete_.begin());
        neverComplete_.push_back(folder);
    }
    remembered_.store(neverComplete_.size(), std::memory_order_release);
}

Read read(int owner, bool countsDescriptors, const FileIdentity* only, Record& record)
{
    const auto folder = platform::openFolderAt(owner, "fd");
    if (!folder) return {std::nullopt, folder.error()};
    FileIdentity identity;
    int listings = 0, complete = 0, incomplete = 0;
    const auto list = [&]() -> std::optional<Listing> {
        // A folder that was never complete when last read, and is not now, waits in an open.
        if (listings == 1 && incomplete == 1 && record.neverCompleteLastTime(identity)) return std::nullopt;
        record.listings.fetch_add(1, std::memory_order_relaxed);
        std::optional<Listing> listing;
        if (listings++ == 0) {
            listing = listingOf(folder->get(), countsDescriptors, identity);
        } else if (const auto again = platform::openFolderAt(owner, "fd")) {
            // A listing leaves its folder handle at the end, so the folder is opened anew for it.
            listing = listingOf(again->get(), countsDescriptors, identity);
        }
        if (listing) ++(listing->isComplete() ? complete : incomplete);
        return listing;
    };
    const auto readFiles = [&](const std::vector<std::uint32_t>& descriptors) {
        record.descriptors.fetch_add(descriptors.size(), std::memory_order_relaxed);
        return readDescriptors(folder->get(), descriptors, only);
    };
    auto files = settled(list, readFiles);
    if (complete > 0 || incomplete > 0) record.note(identity, complete == 0);
    return {std::move(files), {}};
}

} // namespace OrletCore::DescriptorFolder
