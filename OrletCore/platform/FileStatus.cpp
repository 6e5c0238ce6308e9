/*
 * Answers questions about items given by path or by open descriptor. The three status functions
 * differ in the call they make (lstat, fstat or stat) and share statusOf to convert its answer,
 * passing a failure on as an error. The yes-or-no checks give no reason: a failed call simply
 * reads as false.
 */
#include "OrletCore/platform/FileStatus.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FolderListing.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::platform {
namespace {

FileStatus statusOf(const struct stat& info)
{
    FileStatus s;
    // FIFOs, sockets and devices match none of these tests and keep the default, FileType::other.
    if (S_ISREG(info.st_mode)) s.type = FileType::regular;
    else if (S_ISDIR(info.st_mode)) s.type = FileType::directory;
    else if (S_ISLNK(info.st_mode)) s.type = FileType::symlink;
    // dev_t is unsigned here; the conversion never sign-extends.
    s.device = static_cast<std::uint64_t>(info.st_dev);
    s.inode = static_cast<std::uint64_t>(info.st_ino);
    s.size = static_cast<std::int64_t>(info.st_size);
    s.modifiedSeconds = info.st_mtim.tv_sec;
    s.modifiedNanoseconds = info.st_mtim.tv_nsec;
    s.changedSeconds = info.st_ctim.tv_sec;
    s.changedNanoseconds = info.st_ctim.tv_nsec;
    s.linkCount = static_cast<std::uint64_t>(info.st_nlink);
    return s;
}

} // namespace

Result<FileStatus> linkStatus(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return lastError();
    return statusOf(info);
}

Result<FileStatus> openedStatus(int fd)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0) return lastError();
    return statusOf(info);
}

Result<FileStatus> followedStatus(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return lastError();
    return statusOf(info);
}

bool exists(const std::string& path)
{
    // A symbolic link whose target is missing counts as not existing.
    return ::access(path.c_str(), F_OK) == 0;
}

bool isProcFileSystem(const std::string& path)
{
    struct statfs info{};
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

bool canOpenForReading(const std::string& path)
{
    // Tries a real open instead of judging the mode bits; the temporary closes the descriptor at
    // once.
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)).valid();
}

bool canListFolder(const std::string& path)
{
    // Reads the names and drops them, so the cost grows with the folder.
    return folderEntryNames(path).hasValue();
}

} // namespace OrletCore::platform
