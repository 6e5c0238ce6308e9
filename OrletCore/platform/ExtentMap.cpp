/*
 * Reads a file's extents with the FIEMAP ioctl in batches of 32 and hands them to a callback one
 * by one. Each round starts where the furthest run of the round before ended.
 */
#include "OrletCore/platform/ExtentMap.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

namespace OrletCore::platform {

bool forEachExtent(int fd, std::uint64_t from, std::size_t most, const std::function<bool(const Extent&)>& visit)
{
    constexpr std::uint32_t batch = 32;
    alignas(struct fiemap) unsigned char buffer[sizeof(struct fiemap) + batch * sizeof(struct fiemap_extent)];
    auto* map = reinterpret_cast<struct fiemap*>(buffer);
    for (std::size_t shown = 0; shown < most;) {
        // The kernel writes its answer into the same buffer, so the request is built afresh each
        // round.
        std::memset(buffer, 0, sizeof buffer);
        map->fm_start = from;
        map->fm_length = FIEMAP_MAX_OFFSET - from;
        map->fm_extent_count = batch;
        if (uninterrupted([&] { return ::ioctl(fd, FS_IOC_FIEMAP, map); }) != 0) return false;
        if (map->fm_mapped_extents == 0) return true;
        std::uint64_t next = from;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents && i < batch && shown < most; ++i, ++shown) {
            const struct fiemap_extent& run = map->fm_extents[i];
            const Extent extent{run.fe_logical, run.fe_length, (run.fe_flags & FIEMAP_EXTENT_SHARED) != 0,
                                (run.fe_flags & FIEMAP_EXTENT_LAST) != 0};
            if (!visit(extent) || extent.last) return true;
            // Runs at 0 to 4096 and 8192 to 12288 make the next round start at 12288.
            next = std::max(next, extent.logical + extent.length);
        }
        // Without this, the same request would repeat for ever.
        if (next == from) return true; // a map that does not go on
        from = next;
    }
    return true;
}

} // namespace OrletCore::platform
