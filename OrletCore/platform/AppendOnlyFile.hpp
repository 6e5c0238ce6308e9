#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace OrletCore::platform {

// The folder an item lies in, to open or make: "." for a bare name.
std::string folderOf(const std::string& path);

// Makes `folder` and any missing parents: the folder itself gets `mode`, parents the default.
// Every folder made is synced into its parent, so it survives a crash. A folder that someone else
// makes meanwhile is taken as it is; anything else at the path is ENOTDIR.
std::error_code makeFolders(const std::string& folder, std::uint32_t mode);

// A file of lines that only ever grows: opened for each write, locked against other processes,
// appended to, flushed to stable storage and closed again.
class AppendOnlyFile {
public:
    // Opens the file at `path` for appending, never following a symbolic link at the path and
    // never blocking on a FIFO. When nothing is there the file is created with exactly
    // `newFileMode` (the creation mask aside) and its folder synced. Anything but a regular file
    // is EINVAL. An empty file on a copy-on-write file system (btrfs) is made one that is written
    // in place, so that writing its last block again needs no new one; a file that already holds
    // lines stays as it was made.
    static Result<AppendOnlyFile> open(const std::string& path, std::uint32_t newFileMode);

    // Takes the exclusive advisory lock that every writer of the file takes; it is held until the
    // file is closed.
    std::error_code lock();

    // Room allocated past a file's end: the file it was made in and where the room ends.
    struct Reservation {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t end = 0;
        bool operator==(const Reservation&) const = default;
    };

    // Makes sure that room for `needed` more bytes past the end is allocated, without changing the
    // file's length, so that a later append of up to that much cannot fail for want of space.
    // `held` is the reservation made last in this file: while its room is still allocated, that
    // is the room held. Otherwise the room held is what the file system's map of the file's blocks
    // shows allocated past the end without a gap, as an earlier run of the program, or one that
    // ended before it could write what it kept room for, left it; the answer takes it over. Where
    // the file system keeps no map (tmpfs), room found past the end is not counted, and even the
    // room of `held` is made sure of by an allocation over what is needed, which takes nothing
    // where the blocks are there and fails where another program made a hole in them that the
    // disk has no room to fill. While the room held covers `needed` bytes past the end, nothing
    // more is allocated. Otherwise `needed` and `margin` more bytes are allocated past the end,
    // or just `needed` when the room the disk offers has no place for the margin or the
    // allocation with it fails; ENOSPC when the allocation of `needed` fails too. Only the
    // allocation decides that: a process run as root may take the blocks a file system keeps for
    // the administrator, which the room offered leaves out. An allocation that fails gives back
    // what it took on the way, so a full disk is left no fuller, and keeps the room held. Answers
    // the reservation that covers the end now; none where the file system cannot allocate ahead,
    // which leaves the file as it is.
    Result<std::optional<Reservation>> reserve(std::uint64_t needed, std::uint64_t margin,
                                               const std::optional<Reservation>& held);

    // Gives the disk back up to `blocks` blocks of the room `held` past the end, never the first
    // `keep` bytes of it, for something else on the file system that cannot do without: the file is
    // cut back to its length and the rest of the room allocated again. Answers the reservation
    // left: `held` itself when there was nothing to give.
    Result<std::optional<Reservation>> giveBack(std::uint64_t blocks, std::uint64_t keep,
                                                const std::optional<Reservation>& held);

    // How many of the file system's blocks an append of `bytes` writes: the part-filled last block
    // and those after it. A file system that copies what it rewrites needs that many free blocks.
    std::uint64_t blocksTouchedBy(std::uint64_t bytes) const;

    // The room the file's file system may need, at most, to give a name back to a folder that lost
    // the room for it meanwhile: a new block of names, and what the rename sets aside while it
    // runs (most on xfs). Nothing where folders take no blocks (tmpfs). On an overlay, what the
    // file system of its upper folder needs.
    std::uint64_t roomForAName() const;

    // The room the file's file system offers to ordinary users, in bytes; a process run as root may
    // have more.
    Result<std::uint64_t> roomOffered() const;

    // Appends `bytes` and flushes the file to stable storage. A file whose last line was cut off
    // gets a line feed first, unless `bytes` begins with one. On failure the file is cut back to
    // the length it had, so no part of `bytes` stays behind; the room held past its end (that of
    // `held`, the reservation made last in this file, or as `reserve` finds it) stays there.
    std::error_code appendLines(std::string_view bytes, const std::optional<Reservation>& held = std::nullopt);

private:
    explicit AppendOnlyFile(FileDescriptor fd) : fd_(std::move(fd)) {}

    // The file system's block size.
    std::uint64_t blockSize() const;

    FileDescriptor fd_;
};

// A regular file opened for reading, with its identity and its length when it was opened.
struct OpenedFile {
    FileDescriptor fd;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Opens a regular file for reading without following a symbolic link at the path and without
// blocking. Anything but a regular file is EINVAL.
Result<OpenedFile> openRegularFile(const std::string& path);

} // namespace OrletCore::platform
