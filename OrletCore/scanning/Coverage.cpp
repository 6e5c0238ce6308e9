/*
 * Builds a scan's coverage figures from a tree's root size and counters, and carries them to and
 * from JSON under five keys that toJson and fromJson must spell alike.
 */
#include "OrletCore/scanning/Coverage.hpp"

#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/support/Json.hpp"

namespace OrletCore {

Coverage::Coverage(std::uint64_t used, const FileTree& tree)
    : Coverage(used, tree.allocated(0), tree.unreadableCount(), tree.datalessCount(), tree.otherVolumeCount())
{
}

nlohmann::json Coverage::toJson() const
{
    return {{"used", used},
            {"measured", measured},
            {"unreadableEntries", unreadableEntries},
            {"cloudFilesNotDownloaded", cloudFilesNotDownloaded},
            {"otherVolumesSkipped", otherVolumesSkipped}};
}

std::optional<Coverage> Coverage::fromJson(const nlohmann::json& json)
{
    Json::ObjectReader read(json);
    const Coverage coverage(read.unsignedNumber("used"), read.unsignedNumber("measured"),
                            read.signedNumber("unreadableEntries"), read.signedNumber("cloudFilesNotDownloaded"),
                            read.signedNumber("otherVolumesSkipped"));
    // One check after all five reads covers every field, so a single bad one rejects the whole
    // object.
    if (!read.ok()) return std::nullopt;
    return coverage;
}

} // namespace OrletCore
