#include "OrletCore/platform/ReadOnlyFile.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace OrletCore::platform {

std::optional<OpenedFile> openForReading(const std::string& path, ReadPattern pattern)
{
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    // O_NOATIME is only for the file's owner (or a privileged caller).
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;

    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::posix_fadvise(fd, 0, 0, pattern == ReadPattern::random ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    return OpenedFile{.descriptor = fd,
                      .device = static_cast<std::uint64_t>(info.st_dev),
                      .inode = static_cast<std::uint64_t>(info.st_ino),
                      .size = info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size),
                      .isRegular = S_ISREG(info.st_mode)};
}

std::optional<std::size_t> readAt(int descriptor, std::uint64_t offset, std::span<char> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
        const ssize_t n =
            ::pread(descriptor, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void closeFile(int descriptor)
{
    if (descriptor >= 0) ::close(descriptor);
}

std::size_t openFileLimit()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace OrletCore::platform
