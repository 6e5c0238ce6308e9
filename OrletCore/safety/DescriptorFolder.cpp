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
// The numbers of the descriptors that vanished go to `vanished`, when given.
Pass readDescriptors(int folder, const std::vector<std::uint32_t>& descriptors, const FileIdentity* only,
                     std::vector<std::uint32_t>* vanished = nullptr)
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
        const auto gone = [&] {
            pass.vanished = true;
            if (vanished) vanished->push_back(descriptor);
        };
        auto target = platform::readLink(folder, name);
        if (!target) {
            if (!closedSinceTheListing(target.error())) return unreadable();
            gone();
            continue;
        }
        // Sockets, pipes and anonymous kernel objects read as "type:[number]".
        if (!target->starts_with('/')) continue;
        if (!identity) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (!status) {
                if (!closedSinceTheListing(status.error())) return unreadable();
                gone();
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
    // What the reads found when the descriptors kept changing.
    const auto changing = [&] {
        found.changing = true;
        return std::move(found);
    };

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
        if (!again) return found;
        if (!again->isComplete()) return changing();
        churned = true;
        listing = std::move(again);
    }
    while (listing) {
        if (!listing->isComplete()) {
            churned = true;
            if (listings == maxListings) return changing();
            listing = list();
            ++listings;
            continue;
        }
        // Once the folder has churned, a pass counts only when a later listing confirms it.
        if (churned && listings == maxListings) return changing();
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
    if (!folder) return {{}, folder.error(), {}};
    bool first = true;
    const auto list = [&]() -> std::optional<Listing> {
        record.listings.fetch_add(1, std::memory_order_relaxed);
        if (std::exchange(first, false)) return listingOf(folder->get(), countsDescriptors);
        // A listing leaves its folder handle at the end, so the folder is opened anew for it.
        const auto again = platform::openFolderAt(owner, "fd");
        if (!again) return std::nullopt;
        return listingOf(again->get(), countsDescriptors);
    };
    std::vector<std::uint32_t> vanished;
    const auto readFiles = [&](const std::vector<std::uint32_t>& descriptors) {
        record.descriptors.fetch_add(descriptors.size(), std::memory_order_relaxed);
        return readDescriptors(folder->get(), descriptors, only, &vanished);
    };
    Found found = settled(list, readFiles, waitingCalls);
    return {std::move(found), {}, std::move(vanished)};
}

void Watch::sawVanish(const std::vector<std::uint32_t>& numbers)
{
    for (const std::uint32_t number : numbers) {
        const auto at = std::lower_bound(vanished_.begin(), vanished_.end(), number);
        if (at != vanished_.end() && *at == number) continue;
        if (vanished_.size() < maxVanished || number < vanished_.back()) {
            if (vanished_.size() == maxVanished) vanished_.pop_back();
            vanished_.insert(std::lower_bound(vanished_.begin(), vanished_.end(), number), number);
        }
    }
}

Read Watch::readAgain(int owner, bool countsDescriptors, const FileIdentity* only, Record& record,
                      const std::function<bool(const VnodeRef&)>& wanted)
{
    const auto folder = platform::openFolderAt(owner, "fd");
    if (!folder) return {{}, folder.error(), {}};
    record.listings.fetch_add(1, std::memory_order_relaxed);
    const std::optional<Listing> listing = listingOf(folder->get(), countsDescriptors);
    if (!listing) return {};
    record.descriptors.fetch_add(listing->descriptors.size(), std::memory_order_relaxed);
    Read read;
    Pass pass = readDescriptors(folder->get(), listing->descriptors, only, &read.vanished);
    read.found.files = std::move(pass.files);
    if (pass.unreadable) return read;
    if (!pass.vanished && listing->isComplete()) {
        read.found.whole = true;
        return read;
    }
    read.found.changing = true;
    std::vector<VnodeRef>& files = read.found.files;
    if (std::any_of(files.begin(), files.end(), wanted)) return read;

    sawVanish(read.vanished);
    if (auto file = search(folder->get(), *listing, read.vanished, only, record, wanted))
        files.push_back(*std::move(file));
    return read;
}

std::optional<VnodeRef> Watch::search(int folder, const Listing& listing, const std::vector<std::uint32_t>& vanished,
                                      const FileIdentity* only, Record& record,
                                      const std::function<bool(const VnodeRef&)>& wanted)
{
    if (vanished_.empty()) return std::nullopt;
    const auto heldStill = [&](std::uint32_t number) {
        return std::binary_search(listing.descriptors.begin(), listing.descriptors.end(), number) &&
               std::find(vanished.begin(), vanished.end(), number) == vanished.end();
    };
    // Tries to open links take up to half of the reads beyond the pass, and all of them while no
    // link is held; reads through the links take the rest.
    std::size_t tries = 0;
    const auto mayTry = [&] {
        return links_.size() < maxLinks && tries < linkReads && (tries < linkReads / 2 || links_.empty());
    };
    const auto tryLink = [&](std::uint32_t number) {
        if (heldStill(number) ||
            std::any_of(links_.begin(), links_.end(), [&](const Link& link) { return link.number == number; }))
            return;
        ++tries;
        // Only a number open now can be linked; one open later is met through the links there are.
        if (auto handle = platform::holdLinkAt(folder, std::to_string(number).c_str()))
            links_.push_back({number, std::move(*handle)});
    };
    // Links first on the numbers where descriptors vanished, then on every number from the lowest
    // to the highest of them in turn, from where the last read again left off, round and round:
    // a number tried in vain may be open a moment later.
    for (std::size_t i = 0; i < vanished_.size() && mayTry(); ++i) tryLink(vanished_[i]);
    const std::uint32_t lowest = vanished_.front(), highest = vanished_.back();
    for (std::size_t step = 0; step < 2 * linkReads && mayTry(); ++step) {
        if (nextTry_ < lowest || nextTry_ > highest) nextTry_ = lowest;
        tryLink(nextTry_++);
    }
    record.descriptors.fetch_add(tries, std::memory_order_relaxed);
    if (links_.empty()) return std::nullopt;
    std::optional<VnodeRef> found;
    std::size_t reads = 0;
    while (!found && tries + reads < linkReads) {
        if (nextRead_ >= links_.size()) nextRead_ = 0;
        ++reads;
        found = readThrough(links_[nextRead_++], only);
        if (found && !wanted(*found)) found.reset();
    }
    record.descriptors.fetch_add(reads, std::memory_order_relaxed);
    return found;
}

std::optional<VnodeRef> Watch::readThrough(const Link& link, const FileIdentity* only) const
{
    auto target = platform::readLink(link.handle.get(), "");
    if (!target || !target->starts_with('/')) return std::nullopt;
    // The file is known by its path here, as the link gave it a moment ago: the kernel's own path
    // of the file, every folder on it a folder, so a last component that is a link (a descriptor
    // held on the link itself, as on an entry of the process table) is not followed.
    const auto status = platform::cachedStatus(*target, false);
    if (!status) return std::nullopt;
    const FileIdentity identity = identityOf(*status);
    if (only && identity != *only) return std::nullopt;
    return VnodeRef{std::move(*target), identity};
}

} // namespace OrletCore::DescriptorFolder
