#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore {

// A volume's capacity figures in bytes, as the system reports them.
struct VolumeInfo {
    std::uint64_t total = 0;                      // the volume's size (all blocks)
    std::uint64_t free = 0;                       // available to an ordinary user right now
    std::uint64_t used = 0;                       // what the volume uses
    std::uint64_t availableForImportantUsage = 0; // free plus what the system purges itself; never below free

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;

    // Space the system frees by itself when space is needed.
    std::uint64_t purgeable() const;
    // Space held by the other volumes that share the disk. Where used counts every block that is
    // not free (Linux), it is the free space the file system keeps back for the administrator.
    std::uint64_t otherVolumes() const;

    // The figures of the volume that holds the path; nothing when its status cannot be read.
    static std::optional<VolumeInfo> read(const std::string& path);

    // The volume's own figure of the bytes it uses; nothing when it keeps none (or reports 0).
    static std::optional<std::uint64_t> spaceUsed(const std::string& path);

    // The figures from the block counts and, when the system gives them, the volume's own used
    // figure (counted only when above 0) and its capacity for important usage (below 0 counts as 0).
    static VolumeInfo fromBlocks(std::uint32_t blockSize, std::uint64_t totalBlocks, std::uint64_t freeBlocks,
                                 std::uint64_t availableBlocks, std::optional<std::int64_t> ownUsed,
                                 std::optional<std::int64_t> importantUsage);

    // The data volume: the root of a whole-disk scan and the volume whose free space the program
    // watches. "/System/Volumes/Data" where that folder exists, otherwise the mount point of the
    // file system that holds the home folder; found once, on first use.
    static std::string dataVolumePath();
    // Where `dataVolumePath` finds the data volume, given the dedicated data-volume folder and the
    // home folder.
    static std::string locateDataVolume(const std::string& dedicatedPath, const std::string& home);
    // Makes `dataVolumePath` answer `path` instead; nothing goes back to the located one. For tests.
    static void replaceDataVolumePath(std::optional<std::string> path);

    nlohmann::json toJson() const;
    // Nothing unless every field is there as a non-negative whole number.
    static std::optional<VolumeInfo> fromJson(const nlohmann::json& json);
};

} // namespace OrletCore
