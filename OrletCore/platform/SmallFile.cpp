#include "OrletCore/platform/SmallFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::platform {

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes, bool followLink)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!followLink) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;

    std::optional<std::string> result;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= maxBytes) {
        std::string data;
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        bool failed = false;
        for (;;) {
            if (done == data.size()) data.resize(data.size() + 4096); // the file may have grown
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { failed = true; break; }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
            if (done > maxBytes) { failed = true; break; }
        }
        if (!failed) {
            data.resize(done);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

} // namespace OrletCore::platform
