#include "OrletCore/platform/SharedExtents.hpp"

#include "OrletCore/platform/ExtentMap.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>


namespace OrletCore::platform {
namespace {

bool canShareExtents(const struct statfs& info)
{
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == static_cast<unsigned long>(BTRFS_SUPER_MAGIC) || type == static_cast<unsigned long>(XFS_SUPER_MAGIC);
}

// Whether any of the open file's first 1,024 extents is marked shared; nothing when the file
// system does not map them.
std::optional<bool> hasSharedExtent(int file)
{
    bool shared = false;
    if (!forEachExtent(file, 0, 1024, [&](const Extent& extent) { return !(shared = extent.shared); }))
        return std::nullopt;
    return shared;
}

} // namespace

std::optional<bool> mayShareBlocks(const std::string& path)
{
    // The file system first: where nothing can be shared, nothing needs opening.
    struct statfs volume{};
    if (::statfs(path.c_str(), &volume) != 0) return std::nullopt;
    if (!canShareExtents(volume)) return false;
    // Only a regular file is opened, so that no FIFO or device notices.
    struct stat before{};
    if (::lstat(path.c_str(), &before) != 0) return std::nullopt;
    if (!S_ISREG(before.st_mode) || before.st_blocks == 0) return false;
    const Result<FileDescriptor> file =
        openForReading(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!file) return std::nullopt;
    struct stat opened{};
    if (::fstat(file->get(), &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return std::nullopt;
    return hasSharedExtent(file->get());
}

} // namespace OrletCore::platform
