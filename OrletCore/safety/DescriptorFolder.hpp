#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessText.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

// The reads of a process's or thread's descriptor folder ("fd"): its listings, the passes that
// read the files behind a listing's descriptors, and what the reader keeps of the folders it read.
namespace OrletCore::DescriptorFolder {

using VnodeRef = ProcessReader::VnodeRef;

// The numbered entries of a folder of the table opened for this one listing (processes, threads or
// descriptors), ascending.
template <class Number>
std::optional<std::vector<Number>> numberedEntries(int folderFd)
{
    const auto names = platform::readFolderEntries(folderFd);
    if (!names) return std::nullopt;
    std::vector<Number> numbers;
    for (const std::string& name : *names)
        if (const auto n = ProcessText::entryNumber<Number>(name)) numbers.push_back(*n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// One listing of a descriptor folder.
struct Listing {
    std::vector<std::uint32_t> descriptors; // ascending
    // How many descriptors were open as the listing began, where the kernel says (0 where not).
    std::uint64_t openCount = 0;

    // It lists no fewer descriptors than were open.
    bool isComplete() const { return descriptors.size() >= openCount; }
};

// One pass that reads the files behind a listing's descriptors.
struct Pass {
    std::optional<std::vector<VnodeRef>> files; // nothing when a descriptor could not be read
    bool vanished = false; // a listed descriptor was closed before it was read
};

// The open files of a descriptor folder whose numbers may change while it is read. A file can
// live on under another number (a dup and a close), and a listing taken while it moves can
// miss it under every number. Only a complete listing is read: an incomplete one is listed
// again at once, since its files would not be taken anyway, and a descriptor being opened
// (a process blocked opening a FIFO) keeps every listing incomplete for as long as it waits. A
// first listing that is complete and whose pass found no descriptor vanished is taken as it
// is. Otherwise only a pass without a vanished descriptor between two successive complete
// listings of the same descriptors is taken, and a folder that does not settle so within
// `maxListings` listings answers nothing, like one that cannot be read.
//
// The reader's processes take a folder that listed incompletely every time it was last read,
// and that lists so again, for unreadable after that one listing: a process waiting in an open
// costs one listing per read, however long it waits.
inline constexpr int maxListings = 5;
std::optional<std::vector<VnodeRef>> settled(const std::function<std::optional<Listing>()>& list,
                                             const std::function<Pass(const std::vector<std::uint32_t>&)>& readFiles);

// What a reader keeps of the descriptor folders it reads: how much it read, and which folders
// listed incompletely every time they were last read (by identity, the latest last; at most
// `mostRemembered`, the oldest forgotten first). Safe to use from a pass's threads at once.
class Record {
public:
    static constexpr std::size_t mostRemembered = 64;

    std::atomic<std::uint64_t> listings{0};
    std::atomic<std::uint64_t> descriptors{0};

    bool neverCompleteLastTime(const FileIdentity& folder);
    // Remembers, or forgets, that the folder listed incompletely every time it was read just now.
    void note(const FileIdentity& folder, bool neverComplete);

private:
    std::mutex mutex_;
    std::vector<FileIdentity> neverComplete_;
    std::atomic<std::size_t> remembered_{0};
};

// The open files listed in the descriptor folder of a process's or thread's folder `owner`, or
// the error that kept the folder from being opened. With `only`, just those on that file: a
// descriptor's status comes first, and only a match has its link read. `countsDescriptors`: the
// kernel gives the number of open descriptors as the folder's size.
struct Read {
    std::optional<std::vector<VnodeRef>> files;
    std::error_code openError;
};
Read read(int owner, bool countsDescriptors, const FileIdentity* only, Record& record);

} // namespace OrletCore::DescriptorFolder
