#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore::platform {

// A volume's block counts as the file system reports them for a path on it.
struct VolumeStatus {
    std::uint32_t blockSize = 0;       // the fundamental block size
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;      // free, including blocks kept back for the administrator
    std::uint64_t availableBlocks = 0; // free for an ordinary user
};

// statvfs of the path; nothing when it cannot be read.
std::optional<VolumeStatus> volumeStatus(const std::string& path);

// The volume's own figure of the bytes it uses. Linux file systems keep none, so this is always
// nothing here; callers count used space from the blocks instead.
std::optional<std::int64_t> volumeSpaceUsed(const std::string& path);

// What the system would free for important work on the volume (free space plus what it can purge
// by itself). Linux has no such figure: always nothing, which callers read as "just the free space".
std::optional<std::int64_t> importantUsageCapacity(const std::string& path);

// The mount point of the file system that holds the path (its real path, walked up to the folder
// that is a mount root or whose parent lies on another device); nothing when the path does not
// exist.
std::optional<std::string> mountPointOf(const std::string& path);

} // namespace OrletCore::platform
