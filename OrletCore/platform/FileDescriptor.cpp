/*
 * Implements the owning descriptor and the reads, writes, opens and folder listings built on it.
 * Descriptors opened here are returned inside a FileDescriptor, and failures are reported from
 * errno through lastError(). readAll and readUntilShort share one loop, readToEnd, and differ in
 * what ends it. readFolderEntries takes raw records from the given handle itself, while
 * folderEntries goes through a duplicate and readdir.
 */
#include "OrletCore/platform/FileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace OrletCore::platform {

// Must be called right after the failing call, before another one can overwrite errno.
std::error_code lastError()
{
    return errorFrom(errno);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) reset(other.release());
    return *this;
}

int FileDescriptor::release()
{
    // The -1 left behind makes the destructor's reset() close nothing.
    return std::exchange(fd_, -1);
}

void FileDescriptor::reset(int fd)
{
    // The old descriptor is closed first, so `fd` must not be the one already held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

// Reads straight into the result string: `done` counts the bytes that arrived, and what `data`
// holds past it is only room for the next read.
Result<std::string> readToEnd(int fd, std::size_t limit, PartialRead partial, bool shortReadEnds)
{
    std::string data;
    std::size_t done = 0;
    while (done < limit) {
        // Grows when under 4096 bytes of room are left: from 0 to 8192, then 16384, and so on,
        // never past `limit`. With a limit of 10000 the sizes are 8192 and 10000, and since `done`
        // is below `limit`, at least one byte is always asked for.
        if (data.size() - done < 4096) data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 8192)));
        const std::size_t asked = data.size() - done;
        const ssize_t n = ::read(fd, data.data() + done, asked);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error before the first byte fails even with PartialRead::keeps, so an unreadable
            // file is not taken for an empty one.
            if (done == 0 || partial == PartialRead::fails) return lastError();
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        if (shortReadEnds && static_cast<std::size_t>(n) < asked) break;
    }
    // Drops the unused room, which would otherwise show up as zero bytes at the end.
    data.resize(done);
    return data;
}

} // namespace

Result<std::string> readAll(int fd, std::size_t limit, PartialRead partial)
{
    return readToEnd(fd, limit, partial, false);
}

Result<std::string> readUntilShort(int fd, std::size_t limit)
{
    return readToEnd(fd, limit, PartialRead::keeps, true);
}

Result<std::size_t> readRange(int fd, std::uint64_t offset, std::span<char> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        // pread takes its own offset and leaves the descriptor's position where it was.
        const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Result<std::size_t> readSome(int fd, std::span<char> into)
{
    for (;;) {
        const ssize_t n = ::read(fd, into.data(), into.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return lastError();
    }
}

std::error_code writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        // A write that takes nothing and reports no error would otherwise keep this loop going for
        // ever.
        if (n == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void cutBack(int fd, std::uint64_t length)
{
    (void)uninterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(length)); });
}

Result<FileDescriptor> openForReading(int dirFd, const char* path, int flags)
{
    int fd = ::openat(dirFd, path, flags | O_NOATIME);
    // EPERM is how the kernel refuses O_NOATIME; other errors, such as a missing file, are
    // returned without a second try.
    if (fd < 0 && errno == EPERM) fd = ::openat(dirFd, path, flags);
    if (fd < 0) return lastError();
    return FileDescriptor(fd);
}

Result<FileDescriptor> openForReading(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting.
    return openForReading(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

Result<FileDescriptor> openFolder(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return lastError();
    return fd;
}

Result<FileDescriptor> holdFolder(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return lastError();
    return fd;
}

Result<FileDescriptor> openFolderAt(int dirFd, const char* name)
{
    FileDescriptor fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return lastError();
    return fd;
}

Result<FileDescriptor> holdLinkAt(int dirFd, const char* name)
{
    FileDescriptor fd(::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return lastError();
    return fd;
}

Result<FileDescriptor> openForReadingAt(int dirFd, const char* name)
{
    FileDescriptor fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return lastError();
    return fd;
}

std::error_code readFolderEntries(int folderFd, const std::function<void(std::string_view name)>& each)
{
    // The kernel packs records of varying length into the buffer, so it is aligned for the first
    // one.
    alignas(dirent64) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(folderFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) return {};
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
            unsigned short length = 0; // the record's, name and padding included
            std::memcpy(&length, buffer + at + offsetof(dirent64, d_reclen), sizeof length);
            // A zero length would leave `at` in place and read the same record for ever.
            if (length == 0) return errorFrom(EIO);
            const char* name = buffer + at + offsetof(dirent64, d_name);
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) each(name);
            at += length;
        }
    }
}

Result<std::vector<std::string>> readFolderEntries(int folderFd)
{
    std::vector<std::string> names;
    if (const std::error_code failed = readFolderEntries(folderFd, [&](std::string_view name) { names.emplace_back(name); }))
        return failed;
    return names;
}

Result<std::vector<std::string>> folderEntries(int folderFd)
{
    // closedir also closes the descriptor its listing was made from, so it gets a duplicate. Until
    // the listing exists, `own` closes that duplicate on failure.
    FileDescriptor own(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!own) return lastError();
    DIR* listing = ::fdopendir(own.get());
    if (listing == nullptr) return lastError();
    own.release(); // the listing owns it now
    std::vector<std::string> names;
    // readdir answers null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        names.emplace_back(name);
    }
    // Saved first, because closedir may change errno.
    const int failed = errno;
    ::closedir(listing);
    if (failed != 0) return errorFrom(failed);
    return names;
}

} // namespace OrletCore::platform
