/*
 * Turns block counts and a volume's own figures into byte sizes, and finds the volume that holds
 * the home folder's data. read gathers the raw numbers and fromBlocks reconciles them; the sizes
 * derived later stop at zero, because figures from different sources need not add up. The data
 * volume's path is shared by the whole process: a replacement, guarded by a lock, goes before the
 * path located once.
 */
#include "OrletCore/scanning/VolumeInfo.hpp"

#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/VolumeStatus.hpp"
#include "OrletCore/support/Json.hpp"

#include <algorithm>
#include <mutex>

namespace OrletCore {
namespace {

std::uint64_t difference(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : 0;
}

// Zero and negative figures count as no figure, so a caller can fall back on another source.
std::optional<std::uint64_t> positive(std::optional<std::int64_t> value)
{
    if (!value || *value <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

std::mutex replacementLock;
std::optional<std::string> replacement;

} // namespace

std::uint64_t VolumeInfo::purgeable() const
{
    return difference(availableForImportantUsage, free);
}

std::uint64_t VolumeInfo::otherVolumes() const
{
    // used + free can exceed what 64 bits hold only on nonsense figures; such a sum is "above total".
    const std::uint64_t sum = used + free;
    // Unsigned addition wraps around, so a sum below one of its terms has overflowed.
    if (sum < used) return 0;
    return difference(total, sum);
}

VolumeInfo VolumeInfo::fromBlocks(std::uint32_t blockSize, std::uint64_t totalBlocks, std::uint64_t freeBlocks,
                                  std::uint64_t availableBlocks, std::optional<std::int64_t> ownUsed,
                                  std::optional<std::int64_t> importantUsage)
{
    VolumeInfo info;
    // With 4096-byte blocks, 100 in total, 30 free, 20 available and no used figure of the
    // volume's own, total is 409600, free 81920 and used 286720 (70 blocks). The 10 blocks in
    // neither, 40960 bytes, are what otherVolumes returns.
    info.total = totalBlocks * blockSize;
    info.free = availableBlocks * blockSize;
    // Some file systems report more free than total blocks; that leaves nothing used, not 2^64 bytes.
    info.used = positive(ownUsed).value_or(difference(totalBlocks * blockSize, freeBlocks * blockSize));
    // Without a figure for important usage, free stands in and purgeable comes out as 0; a figure
    // below free is raised to it.
    const std::uint64_t important =
        importantUsage ? static_cast<std::uint64_t>(std::max<std::int64_t>(*importantUsage, 0)) : info.free;
    info.availableForImportantUsage = std::max(info.free, important);
    return info;
}

std::optional<VolumeInfo> VolumeInfo::read(const std::string& path)
{
    const std::optional<platform::VolumeStatus> status = platform::volumeStatus(path);
    if (!status) return std::nullopt;
    // Only the block counts are required; either of the two optional figures may be missing.
    return fromBlocks(status->blockSize, status->totalBlocks, status->freeBlocks, status->availableBlocks,
                      platform::volumeSpaceUsed(path), platform::importantUsageCapacity(path));
}

std::optional<std::uint64_t> VolumeInfo::spaceUsed(const std::string& path)
{
    return positive(platform::volumeSpaceUsed(path));
}

std::string VolumeInfo::locateDataVolume(const std::string& dedicatedPath, const std::string& home)
{
    if (const auto status = platform::followedStatus(dedicatedPath); status && status->isDirectory()) return dedicatedPath;
    return platform::mountPointOf(home).value_or("/");
}

std::string VolumeInfo::dataVolumePath()
{
    {
        // The lock is released before the search below, which runs once even when several threads
        // arrive together. While a replacement is set, the search is not started.
        const std::lock_guard lock(replacementLock);
        if (replacement) return *replacement;
    }
    static const std::string located = locateDataVolume("/System/Volumes/Data", platform::homeFolder());
    return located;
}

void VolumeInfo::replaceDataVolumePath(std::optional<std::string> path)
{
    const std::lock_guard lock(replacementLock);
    // An empty optional removes the replacement, and dataVolumePath answers the located path
    // again.
    replacement = std::move(path);
}

nlohmann::json VolumeInfo::toJson() const
{
    // fromJson reads these same four keys, so a key renamed here must be renamed there too.
    return {{"total", total}, {"free", free}, {"used", used}, {"availableForImportantUsage", availableForImportantUsage}};
}

std::optional<VolumeInfo> VolumeInfo::fromJson(const nlohmann::json& json)
{
    Json::ObjectReader read(json);
    const VolumeInfo info{.total = read.unsignedNumber("total"),
                          .free = read.unsignedNumber("free"),
                          .used = read.unsignedNumber("used"),
                          .availableForImportantUsage = read.unsignedNumber("availableForImportantUsage")};
    if (!read.ok()) return std::nullopt;
    return info;
}

} // namespace OrletCore
