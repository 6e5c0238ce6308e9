/*
 * Opens files for reading with a readahead hint, and reports the descriptor limit.
 */
#include "OrletCore/platform/ReadOnlyFile.hpp"

#include <fcntl.h>
#include <sys/resource.h>

namespace OrletCore::platform {

Result<ReadableFile> openWithStatus(const std::string& path, ReadPattern pattern)
{
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer; O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    Result<FileDescriptor> opened =
        openForReading(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (!opened) return opened.error();
    FileDescriptor fd = std::move(opened).value();

    // Asked of the descriptor, so a path replaced meanwhile cannot mismatch it.
    Result<FileStatus> status = openedStatus(fd.get());
    if (!status) return status.error();
    ::posix_fadvise(fd.get(), 0, 0, pattern == ReadPattern::random ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    return ReadableFile{.descriptor = std::move(fd), .status = *status};
}

std::size_t openFileLimit()
{
    struct rlimit limit{};
    // An unknown or unlimited limit is answered as 1024.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace OrletCore::platform
