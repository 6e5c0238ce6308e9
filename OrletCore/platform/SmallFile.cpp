#include "OrletCore/platform/SmallFile.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace OrletCore::platform {

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes, bool followLink)
{
    // Look first: a device is never opened (opening one can act on it), whatever names it.
    struct stat seen{};
    if ((followLink ? ::stat(path.c_str(), &seen) : ::lstat(path.c_str(), &seen)) != 0 || !S_ISREG(seen.st_mode) ||
        static_cast<std::uint64_t>(seen.st_size) > maxBytes)
        return std::nullopt;

    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!followLink) flags |= O_NOFOLLOW;
    const Result<FileDescriptor> opened = openForReading(AT_FDCWD, path.c_str(), flags);
    if (!opened) return std::nullopt;
    const int fd = opened->get();

    std::optional<std::string> result;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= maxBytes) {
        std::string data;
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        bool failed = false;
        for (;;) {
            // Read into the sized buffer; once it is full, probe for growth with a small buffer so
            // the usual end of file costs no copy.
            char probe[4096];
            const bool full = done == data.size();
            char* target = full ? probe : data.data() + done;
            const std::size_t room = full ? sizeof probe : data.size() - done;
            const ssize_t n = ::read(fd, target, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { failed = true; break; }
            if (n == 0) break;
            if (full) data.append(probe, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
            if (done > maxBytes) { failed = true; break; }
        }
        if (!failed) {
            data.resize(done);
            result = std::move(data);
        }
    }
    return result;
}

} // namespace OrletCore::platform
