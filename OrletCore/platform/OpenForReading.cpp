/*
 * Opens at most twice: only EPERM leads to a second try, without O_NOATIME, and any other failure
 * is returned at once.
 */
#include "OrletCore/platform/OpenForReading.hpp"

#include <fcntl.h>

#include <cerrno>

namespace OrletCore::platform {

Result<FileDescriptor> openForReading(int dirFd, const char* path, int flags)
{
    int fd = ::openat(dirFd, path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(dirFd, path, flags);
    if (fd < 0) return lastError();
    return FileDescriptor(fd);
}

} // namespace OrletCore::platform
