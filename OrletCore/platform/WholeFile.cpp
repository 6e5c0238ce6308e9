#include "OrletCore/platform/WholeFile.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/support/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace OrletCore::platform {

namespace {

constexpr int writeFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens for writing the regular file that `at` (a descriptor that opened nothing) stands for, and
// only that one: reopened through the descriptor itself where the process table is there, else by
// `path` again, kept only when it is still the same file.
FileDescriptor reopenForWriting(const FileDescriptor& at, const struct stat& looked, const std::string& path)
{
    FileDescriptor fd(::open(ownDescriptorPath(at.get()).c_str(), writeFlags));
    if (fd || errno != ENOENT) return fd;
    fd.reset(::open(path.c_str(), writeFlags));
    struct stat info{};
    if (fd && (::fstat(fd.get(), &info) != 0 || info.st_dev != looked.st_dev || info.st_ino != looked.st_ino)) {
        fd.reset();
        errno = EAGAIN;
    }
    return fd;
}

std::error_code writeAllAt(int fd, std::uint64_t offset, std::string_view bytes)
{
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return lastError();
    return writeAll(fd, bytes);
}

// Makes `bytes` the contents of the open regular file `fd`, `size` bytes long now, and touches none
// of its bytes until the room for all of them is taken: the holes of the new length and the part
// past the old end are allocated, and the new bytes past the old end are written, before the old
// ones are written over. When that room is not there the file keeps its length and contents, and
// what an allocation or a write that ran out of room got is given back.
std::error_code replaceContents(int fd, std::uint64_t size, std::string_view bytes)
{
    const std::uint64_t kept = std::min<std::uint64_t>(size, bytes.size());
    if (!bytes.empty() &&
        uninterrupted([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())); }) != 0) {
        const std::error_code failed = lastError();
        // Where nothing can be allocated ahead, writing past the end takes the room all the same.
        if (failed != std::errc::operation_not_supported && failed != std::errc::function_not_supported) {
            cutBack(fd, size);
            return failed;
        }
    }
    if (const std::error_code failed = writeAllAt(fd, kept, bytes.substr(kept))) {
        cutBack(fd, size);
        return failed;
    }
    if (const std::error_code failed = writeAllAt(fd, 0, bytes.substr(0, kept))) return failed;
    if (bytes.size() < size && uninterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(bytes.size())); }) != 0)
        return lastError();
    return {};
}

// Removes the file made at `path` and written to through `made`, unless the name has been given to
// another file meanwhile.
void removeMade(const std::string& path, const FileDescriptor& made)
{
    struct stat own{}, named{};
    if (::fstat(made.get(), &own) == 0 && ::lstat(path.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino)
        (void)::unlink(path.c_str());
}

} // namespace

std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode)
{
    const std::error_code notAFile = std::make_error_code(std::errc::invalid_argument);
    // Whatever lies at the path is looked at before anything opens it: opening a device or a FIFO
    // is already an act on it (a watchdog arms, a tape rewinds, a reader wakes). A descriptor of
    // O_PATH opens nothing.
    for (int look = 0; look < 2; ++look) {
        const FileDescriptor at(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (at) {
            struct stat info{};
            if (::fstat(at.get(), &info) != 0) return lastError();
            if (!S_ISREG(info.st_mode)) return notAFile;
            const FileDescriptor fd = reopenForWriting(at, info, path);
            if (!fd) return lastError();
            // Its length now, which the open may have changed since it was looked at.
            if (::fstat(fd.get(), &info) != 0) return lastError();
            return replaceContents(fd.get(), static_cast<std::uint64_t>(info.st_size), bytes);
        }
        if (errno != ENOENT) return lastError();
        // Nothing there: a file of its own, never one made at the end of a link.
        const FileDescriptor made(
            ::open(path.c_str(), writeFlags | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(newFileMode)));
        if (made) {
            const std::error_code failed = replaceContents(made.get(), 0, bytes);
            if (failed) removeMade(path, made);
            return failed;
        }
        if (errno != EEXIST) return lastError();
        // Made meanwhile, or a link that leads nowhere: looked at once more.
    }
    return notAFile;
}

std::string whyNotWritten(const std::string& path, std::error_code failed)
{
    const std::string shown = Text::singleLine(path);
    if (failed == std::errc::invalid_argument) return shown + " is not a regular file";
    return shown + ": " + failed.message();
}

} // namespace OrletCore::platform
