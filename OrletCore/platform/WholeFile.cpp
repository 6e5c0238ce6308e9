#include "OrletCore/platform/WholeFile.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::platform {

namespace {

constexpr int writeFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens for writing the regular file that `at` (a descriptor that opened nothing) stands for, and
// only that one: reopened through the descriptor itself where the process table is there, else by
// `path` again, kept only when it is still the same file.
FileDescriptor reopenForWriting(const FileDescriptor& at, const struct stat& looked, const std::string& path)
{
    FileDescriptor fd(::open(ownDescriptorPath(at.get()).c_str(), writeFlags));
    if (fd || errno != ENOENT) return fd;
    fd.reset(::open(path.c_str(), writeFlags));
    struct stat info{};
    if (fd && (::fstat(fd.get(), &info) != 0 || info.st_dev != looked.st_dev || info.st_ino != looked.st_ino)) {
        fd.reset();
        errno = EAGAIN;
    }
    return fd;
}

} // namespace

std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode)
{
    const std::error_code notAFile = std::make_error_code(std::errc::invalid_argument);
    // Whatever lies at the path is looked at before anything opens it: opening a device or a FIFO
    // is already an act on it (a watchdog arms, a tape rewinds, a reader wakes). A descriptor of
    // O_PATH opens nothing.
    for (int look = 0; look < 2; ++look) {
        const FileDescriptor at(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (at) {
            struct stat info{};
            if (::fstat(at.get(), &info) != 0) return lastError();
            if (!S_ISREG(info.st_mode)) return notAFile;
            const FileDescriptor fd = reopenForWriting(at, info, path);
            if (!fd) return lastError();
            // Emptied only now that it is known to be this regular file.
            if (::ftruncate(fd.get(), 0) != 0) return lastError();
            return writeAll(fd.get(), bytes);
        }
        if (errno != ENOENT) return lastError();
        // Nothing there: a file of its own, never one made at the end of a link.
        const FileDescriptor made(
            ::open(path.c_str(), writeFlags | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(newFileMode)));
        if (made) return writeAll(made.get(), bytes);
        if (errno != EEXIST) return lastError();
        // Made meanwhile, or a link that leads nowhere: looked at once more.
    }
    return notAFile;
}

} // namespace OrletCore::platform
