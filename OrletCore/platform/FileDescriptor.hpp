#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace OrletCore::platform {

// Owns one open file descriptor and closes it once, when it goes. Closing is never retried: on
// Linux the descriptor is gone even when close reports an interruption.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Gives the descriptor up without closing it.
    int release();
    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The process's standard streams.
inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

// What a read does with an error after some bytes arrived.
enum class PartialRead {
    fails, // the whole read fails
    keeps, // the bytes read so far are the answer (the process table's files fail that way)
};

// Reads from the descriptor's position to its end, at most `limit` bytes (a longer file gives
// exactly `limit`). Interrupted reads are repeated; a file that reports a size of 0 but has
// contents (the process table's files) is read whole. An error on the first read always fails.
Result<std::string> readAll(int fd, std::size_t limit = std::numeric_limits<std::size_t>::max(),
                            PartialRead partial = PartialRead::fails);

// Reads like `readAll` with `PartialRead::keeps`, but ends at a read that gives fewer bytes than
// asked: for files that give all they have in every read (a process's argument area in the
// process table), which then need no last read to find their end.
Result<std::string> readUntilShort(int fd, std::size_t limit);

// Reads into `into` from `offset` on until it is full or the file ends: the number of bytes read.
Result<std::size_t> readRange(int fd, std::uint64_t offset, std::span<char> into);

// One read into `into`, repeated while it is interrupted: the number of bytes read, 0 at the end.
Result<std::size_t> readSome(int fd, std::span<char> into);

// Writes every byte at the descriptor's position, repeating interrupted and short writes.
std::error_code writeAll(int fd, std::string_view bytes);

// Runs `call` (a system call answering 0 or -1) again for as long as a signal interrupts it: its
// last answer, with errno as that left it.
template <class Call>
int uninterrupted(const Call& call)
{
    int answer = 0;
    do {
        answer = call();
    } while (answer != 0 && errno == EINTR);
    return answer;
}

// Cuts the file back to `length` bytes, which also gives back the room allocated past that. For a
// step that failed: whatever became of the cut, the failure that called for it stands.
void cutBack(int fd, std::uint64_t length);

// Opens a file for reading without marking it as read: with O_NOATIME, so its access time, which
// the program itself reads as "last opened", stays as it was. The kernel grants O_NOATIME only to
// the file's owner or a holder of CAP_FOWNER; where it refuses, the file is opened again without
// it. `path` is relative to the open folder `dirFd` (or AT_FDCWD) and `flags` are openat's,
// O_RDONLY among them.
Result<FileDescriptor> openForReading(int dirFd, const char* path, int flags);

// The same for a path, links followed, without blocking and without becoming the process's
// terminal.
Result<FileDescriptor> openForReading(const std::string& path);

// Opens a folder to list it or to reach items relative to it, links followed.
Result<FileDescriptor> openFolder(const std::string& path);

// A handle on a folder only to reach items relative to it (O_PATH), links followed; it cannot list.
Result<FileDescriptor> holdFolder(const std::string& path);

// The same for `name` relative to the open folder `dirFd`.
Result<FileDescriptor> openFolderAt(int dirFd, const char* name);

// A handle on the symbolic link `name` relative to the open folder `dirFd` itself (O_PATH, the
// link not followed), whose target `readLink(handle, "")` reads as it is at each call.
Result<FileDescriptor> holdLinkAt(int dirFd, const char* name);

// Opens `name` relative to the open folder `dirFd` for reading, without blocking and without
// becoming the process's terminal, for files whose access time means nothing (the process table's).
Result<FileDescriptor> openForReadingAt(int dirFd, const char* name);

// The names in an open folder, "." and ".." left out, in the order the folder gives them. The
// listing goes through a handle of its own, so `folderFd` stays open for calls relative to it.
Result<std::vector<std::string>> folderEntries(int folderFd);

// The names in a folder opened for this one listing, read from the handle itself: from its
// position (the start, for a folder just opened) to the end, where the handle is left.
Result<std::vector<std::string>> readFolderEntries(int folderFd);
// The same, each name handed to `each` as it is read, valid only during the call.
std::error_code readFolderEntries(int folderFd, const std::function<void(std::string_view name)>& each);

} // namespace OrletCore::platform
