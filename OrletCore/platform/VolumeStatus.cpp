/*
 * Reads block counts with statvfs, and finds a mount point by climbing from the real path towards
 * the root, examining each folder on the way.
 */
#include "OrletCore/platform/VolumeStatus.hpp"

#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace OrletCore::platform {

std::optional<VolumeStatus> volumeStatus(const std::string& path)
{
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) return std::nullopt;
    // The counts are in units of f_frsize, not f_bsize: 1,000 blocks of 4,096 make 4,096,000
    // bytes.
    return VolumeStatus{
        .blockSize = static_cast<std::uint32_t>(status.f_frsize),
        .totalBlocks = status.f_blocks,
        .freeBlocks = status.f_bfree,
        .availableBlocks = status.f_bavail,
    };
}

std::optional<std::int64_t> volumeSpaceUsed(const std::string&)
{
    return std::nullopt;
}

std::optional<std::int64_t> importantUsageCapacity(const std::string&)
{
    return std::nullopt;
}

namespace {

struct Where {
    std::uint64_t device;
    bool mountRoot;
};

std::optional<Where> examine(const std::string& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) != 0)
        return std::nullopt;
    // Major number in the high half, minor in the low: 8 and 1 give 0x800000001.
    const std::uint64_t device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
    // A clear mask bit means the attribute is not reported; the climb then relies on device
    // numbers alone.
    const bool mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return Where{device, mountRoot};
}

} // namespace

std::optional<std::string> mountPointOf(const std::string& path)
{
    const std::optional<std::string> real = realpath(path);
    if (!real) return std::nullopt;
    std::string current = *real;
    std::optional<Where> here = examine(current);
    if (!here) return std::nullopt;
    // The flag also stops at a bind mount, whose parent can lie on the same device.
    while (current != "/" && !here->mountRoot) {
        const std::string parent = PathComponents::parent(current);
        const std::optional<Where> above = examine(parent);
        // A parent that cannot be examined ends the climb too, with the folder reached so far as
        // the answer.
        if (!above || above->device != here->device) break;
        current = parent;
        here = above;
    }
    return current;
}

} // namespace OrletCore::platform
