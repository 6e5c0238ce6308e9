#include "OrletCore/platform/SharedExtents.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstring>
#include <vector>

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
    constexpr unsigned perCall = 32;
    std::vector<std::uint64_t> storage((sizeof(struct fiemap) + perCall * sizeof(struct fiemap_extent)) / 8 + 1);
    auto* map = reinterpret_cast<struct fiemap*>(storage.data());
    std::uint64_t start = 0;
    for (int round = 0; round < 32; ++round) {
        std::memset(map, 0, sizeof(struct fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = perCall;
        if (uninterrupted([&] { return ::ioctl(file, FS_IOC_FIEMAP, map); }) != 0) return std::nullopt;
        if (map->fm_mapped_extents == 0) return false;
        for (unsigned k = 0; k < map->fm_mapped_extents; ++k) {
            const struct fiemap_extent& e = map->fm_extents[k];
            if (e.fe_flags & FIEMAP_EXTENT_SHARED) return true;
            if (e.fe_flags & FIEMAP_EXTENT_LAST) return false;
        }
        const struct fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
        start = last.fe_logical + last.fe_length;
    }
    return false;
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
