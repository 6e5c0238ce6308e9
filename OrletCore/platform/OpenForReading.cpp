#include "OrletCore/platform/OpenForReading.hpp"

#include <fcntl.h>

#include <cerrno>

namespace OrletCore::platform {

int openForReading(int dirFd, const char* path, int flags)
{
    const int fd = ::openat(dirFd, path, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::openat(dirFd, path, flags);
}

} // namespace OrletCore::platform
