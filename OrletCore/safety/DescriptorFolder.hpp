#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/safety/ProcessText.hpp"
#include "OrletCore/safety/VnodeRef.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

// The reads of a process's or thread's descriptor folder ("fd"): its listings, the passes that
// read the files behind a listing's descriptors, the watch that reads a folder again when its
// descriptors kept changing, and the record of how much of them was read.
namespace OrletCore::DescriptorFolder {

// The numbered entries of a folder of the table opened for this one listing (processes, threads or
// descriptors), ascending.
template <class Number>
std::optional<std::vector<Number>> numberedEntries(int folderFd)
{
    std::vector<Number> numbers;
    if (platform::readFolderEntries(folderFd, [&](std::string_view name) {
            if (const auto n = ProcessText::entryNumber<Number>(name)) numbers.push_back(*n);
        }))
        return std::nullopt;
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
    std::vector<VnodeRef> files; // each open when it was read
    bool unreadable = false;     // a descriptor could not be read (the files before it were)
    bool vanished = false;       // a listed descriptor was closed before it was read
};

// What the reads of a descriptor folder (or of all the folders of a process) found: the files
// seen open, each of them open when it was read however the rest of the reads went, and whether
// they are all that its descriptors hold. Reads that are not whole because the descriptors kept
// changing while they were read, rather than because the kernel refused them or the folder went,
// are `changing`: read again, they may settle, or meet what moved.
struct Found {
    std::vector<VnodeRef> files;
    bool whole = false;
    bool changing = false;

    friend bool operator==(const Found&, const Found&) = default;
};

// The open files of a descriptor folder whose numbers may change while it is read. A file can
// live on under another number (a dup and a close), and a listing taken while it moves can miss
// it under every number. The kernel also counts a descriptor that a call still opening it has
// taken (an open of a FIFO, an accept), while the listing shows only those that hold a file: a
// process waiting in such a call lists fewer descriptors than it has open for as long as it
// waits. So:
// - A first listing that is complete, and whose pass found no descriptor vanished, is taken as it
//   is.
// - A first listing that is incomplete is read as it is, and listed again. The same descriptors
//   with the same number open, around a pass in which none vanished, and no more descriptors
//   missing than `waitingCalls` says the table's threads wait in calls that take one, are a table
//   whose missing descriptors hold no file yet: the pass is taken. (A file that moves fast
//   through a long table can be missed by two listings alike, so the missing ones must be
//   accounted for.) A second listing that is again incomplete otherwise ends the reads; a folder
//   that never lists completely thus costs two listings and one pass.
// - Otherwise a pass counts only between two successive complete listings of the same
//   descriptors without a vanished one; an incomplete listing after the first is listed again
//   without being read, and a folder that does not settle so within `maxListings` listings is
//   not read whole.
// Whatever is not taken, the files every pass saw open are found.
inline constexpr int maxListings = 5;
Found settled(const std::function<std::optional<Listing>()>& list,
              const std::function<Pass(const std::vector<std::uint32_t>&)>& readFiles,
              const std::function<std::uint64_t()>& waitingCalls);

// How much of the descriptor folders a reader has read, by all its processes and threads
// together. Safe to use from a pass's threads at once.
struct Record {
    std::atomic<std::uint64_t> listings{0};
    std::atomic<std::uint64_t> descriptors{0};
};

// The open files listed in the descriptor folder of a process's or thread's folder `owner`, or
// the error that kept the folder from being opened. With `only`, just those on that file: a
// descriptor's status comes first, and only a match has its link read. `countsDescriptors`: the
// kernel gives the number of open descriptors as the folder's size. `waitingCalls` as `settled`
// asks it.
struct Read {
    Found found;
    std::error_code openError;
    std::vector<std::uint32_t> vanished; // listed descriptors closed before they were read
};
Read read(int owner, bool countsDescriptors, const FileIdentity* only, Record& record,
          const std::function<std::uint64_t()>& waitingCalls);

// The reads again of one descriptor folder within one check, after a read that was not whole
// because its descriptors kept changing (`Found::changing`).
//
// Each read again lists the folder once and reads that listing as a first listing is read: whole
// when it is complete and none of its descriptors vanished before it was read. A descriptor that
// moves on between the listing and the read of its number (a dup to another number and a close)
// is missed that way wherever it goes: to read the file behind a number through the folder, the
// kernel first finds the number open and then takes its file, and a descriptor that keeps moving
// is seldom under one number for both. So the numbers where descriptors vanished, and those
// between the lowest and the highest of them, are watched through links of their own (handles on
// their entries, held for the check), through which the kernel takes the file behind the number
// in one step: a descriptor that keeps moving among those numbers is met under one of them in a
// steady share of the reads through them, however fast it moves. Beyond its pass, each read again
// makes `linkReads` reads: tries to open links on those numbers (not on the ones its own pass
// read, which held still) while fewer than `maxLinks` are held, on at most half of them unless
// none is held yet, and reads through the links held for the rest, until one meets a file that
// `wanted` wants. The folder of another process is read while that process runs on, so all this
// makes a miss of a file held there unlikely, never impossible; each read again makes it less
// likely.
class Watch {
public:
    static constexpr std::size_t maxLinks = 4;
    static constexpr std::size_t linkReads = 128;

    // Takes in the numbers of descriptors that a read found vanished.
    void sawVanish(const std::vector<std::uint32_t>& numbers);

    // Reads the descriptor folder of `owner` again, as `read` reads it; `wanted` decides which
    // file ends the search. The files found are those of this read again alone.
    Read readAgain(int owner, bool countsDescriptors, const FileIdentity* only, Record& record,
                   const std::function<bool(const VnodeRef&)>& wanted);

private:
    struct Link {
        std::uint32_t number;
        platform::FileDescriptor handle;
    };

    // The reads through links beyond the pass of a read again over `listing`, in which `vanished`
    // vanished: the first file they meet that `wanted` wants.
    std::optional<VnodeRef> search(int folder, const Listing& listing, const std::vector<std::uint32_t>& vanished,
                                   const FileIdentity* only, Record& record,
                                   const std::function<bool(const VnodeRef&)>& wanted);
    // The file behind a link now, if the link's number holds one (with `only`, that file).
    std::optional<VnodeRef> readThrough(const Link& link, const FileIdentity* only) const;

    static constexpr std::size_t maxVanished = 64;
    std::vector<std::uint32_t> vanished_; // the lowest numbers found vanished, ascending
    std::uint32_t nextTry_ = 0;           // the next number between them to open a link on
    std::vector<Link> links_;             // in the order they were opened
    std::size_t nextRead_ = 0;            // the next link to read through
};

} // namespace OrletCore::DescriptorFolder
