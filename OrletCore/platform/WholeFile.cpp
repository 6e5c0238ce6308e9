#include "OrletCore/platform/WholeFile.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrletCore::platform {

std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode)
{
    const std::error_code notAFile = std::make_error_code(std::errc::invalid_argument);
    // Without O_TRUNC: only a file known to be a regular one is emptied. A FIFO without a reader
    // answers ENXIO at once instead of waiting for one, and a folder EISDIR.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             static_cast<mode_t>(newFileMode)));
    if (!fd) {
        const std::error_code failed = lastError();
        // Whatever refused to open (a FIFO, a folder, a device on a file system that allows none,
        // or without its driver) is named for what it is.
        struct stat info{};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return notAFile;
        return failed;
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return notAFile;
    if (::ftruncate(fd.get(), 0) != 0) return lastError();
    return writeAll(fd.get(), bytes);
}

} // namespace OrletCore::platform
