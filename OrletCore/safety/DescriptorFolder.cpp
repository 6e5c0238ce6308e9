#include "OrletCore/safety/DescriptorFolder.hpp"

#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/FileStatus.hpp"

#include <iterator>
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
// reads it. The pass ends at a descriptor that cannot be read, with the files read before it.
Pass readDescriptors(int folder, const std::vector<std::uint32_t>& descriptors, const FileIdentity* only)
{
    Pass pass;
    pass.files.reserve(only ? 1 : descriptors.size());
    const auto unreadable = [&] {
        pass.unreadable = true;
        return std::move(pass);
    };
    for (const std::uint32_t descriptor : descriptors) {
        const std::string name = std::to_string(descriptor);
        std::optional<FileIdentity> identity;
        if (only) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (status) {
                identity = identityOf(*status);
                if (*identity != *only) continue;
            } else if (!closedSinceTheListing(status.error())) {
                return unreadable();
            }
        }
        auto target = platform::readLink(folder, name);
        if (!target) {
            if (!closedSinceTheListing(target.error())) return unreadable();
            pass.vanished = true;
            continue;
        }
        // Sockets, pipes and anonymous kernel objects read as "type:[number]".
        if (!target->starts_with('/')) continue;
        if (!identity) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (!status) {
                if (!closedSinceTheListing(status.error())) return unreadable();
                pass.vanished = true;
                continue;
            }
            identity = identityOf(*status);
            if (only && *identity != *only) continue;
        }
        pass.files.push_back({std::move(*target), *identity});
    }
    return pass;
}

// A listing of a descriptor folder just opened. The kernel gives the number of open descriptors
// as the folder's size (since Linux 6.2; 0 before), taken here before the listing begins.
std::optional<Listing> listingOf(int folder, bool countsDescriptors)
{
    Listing listing;
    if (countsDescriptors) {
        const auto status = platform::openedStatus(folder);
        if (!status) return std::nullopt;
        listing.openCount = status->size < 0 ? 0 : static_cast<std::uint64_t>(status->size);
    }
    auto descriptors = numberedEntries<std::uint32_t>(folder);
    if (!descriptors) return std::nullopt;
    listing.descriptors = std::move(*descriptors);
    return listing;
}

} // namespace

Found settled(const std::function<std::optional<Listing>()>& list,
              const std::function<Pass(const std::vector<std::uint32_t>&)>& readFiles,
              const std::function<std::uint64_t()>& waitingCalls)
{
    Found found;
    // The files of a pass that is not taken: seen open, among those found.
    const auto see = [&](Pass& pass) {
        found.files.insert(found.files.end(), std::make_move_iterator(pass.files.begin()),
                           std::make_move_iterator(pass.files.end()));
    };
    const auto take = [](Pass& pass) { return Found{std::move(pass.files), true}; };

    std::optional<Listing> listing = list();
    if (!listing) return found;
    int listings = 1;
    bool churned = false; // a listing was incomplete, or a pass found a listed descriptor closed
    if (!listing->isComplete()) {
        Pass pass = readFiles(listing->descriptors);
        std::optional<Listing> again;
        if (!pass.unreadable) {
            again = list();
            ++listings;
        }
        if (again && !pass.vanished && again->descriptors == listing->descriptors &&
            again->openCount == listing->openCount && again->openCount - again->descriptors.size() <= waitingCalls())
            return take(pass);
        see(pass);
        if (!again || !again->isComplete()) return found;
        churned = true;
        listing = std::move(again);
    }
    while (listing) {
        if (!listing->isComplete()) {
            churned = true;
            if (listings == maxListings) return found;
            listing = list();
            ++listings;
            continue;
        }
        // Once the folder has churned, a pass counts only when a later listing confirms it.
        if (churned && listings == maxListings) return found;
        Pass pass = readFiles(listing->descriptors);
        if (!pass.unreadable && !churned && !pass.vanished) return take(pass);
        std::optional<Listing> again;
        if (!pass.unreadable) {
            again = list();
            ++listings;
        }
        if (again && !pass.vanished && again->isComplete() && again->descriptors == listing->descriptors)
            return take(pass);
        see(pass);
        if (pass.unreadable) return found;
        churned = true;
        listing = std::move(again);
    }
    return found;
}

Read read(int owner, bool countsDescriptors, const FileIdentity* only, Record& record,
          const std::function<std::uint64_t()>& waitingCalls)
{
    const auto folder = platform::openFolderAt(owner, "fd");
    if (!folder) return {{}, folder.error()};
    bool first = true;
    const auto list = [&]() -> std::optional<Listing> {
        record.listings.fetch_add(1, std::memory_order_relaxed);
        if (std::exchange(first, false)) return listingOf(folder->get(), countsDescriptors);
        // A listing leaves its folder handle at the end, so the folder is opened anew for it.
        const auto again = platform::openFolderAt(owner, "fd");
        if (!again) return std::nullopt;
        return listingOf(again->get(), countsDescriptors);
    };
    const auto readFiles = [&](const std::vector<std::uint32_t>& descriptors) {
        record.descriptors.fetch_add(descriptors.size(), std::memory_order_relaxed);
        return readDescriptors(folder->get(), descriptors, only);
    };
    return {settled(list, readFiles, waitingCalls), {}};
}

} // namespace OrletCore::DescriptorFolder
