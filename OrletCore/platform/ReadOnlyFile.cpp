#include "OrletCore/platform/ReadOnlyFile.hpp"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace OrletCore::platform {

Result<OpenedFile> openForReading(const std::string& path, ReadPattern pattern)
{
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    FileDescriptor fd(::open(path.c_str(), flags | O_NOATIME));
    // O_NOATIME is only for the file's owner (or a privileged caller).
    if (!fd && errno == EPERM) fd.reset(::open(path.c_str(), flags));
    if (!fd) return lastError();

    Result<FileStatus> status = openedStatus(fd.get());
    if (!status) return status.error();
    ::posix_fadvise(fd.get(), 0, 0, pattern == ReadPattern::random ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    return OpenedFile{.descriptor = std::move(fd), .status = *status};
}

std::size_t openFileLimit()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace OrletCore::platform
