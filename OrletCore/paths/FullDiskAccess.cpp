/*
 * Finds out about access by trying it: the privacy database decides when its status can be read,
 * else the Safari folder does, else there is no answer.
 */
#include "OrletCore/paths/FullDiskAccess.hpp"

#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/support/PathComponents.hpp"

namespace OrletCore::FullDiskAccess {

std::optional<bool> isGranted(const std::string& home)
{
    const std::string database =
        PathComponents::appending(home, "Library/Application Support/com.apple.TCC/TCC.db");
    // The status is checked first so that a missing database is not taken for a refused one.
    if (platform::followedStatus(database)) return platform::canOpenForReading(database);

    const std::string safari = PathComponents::appending(home, "Library/Safari");
    if (platform::followedStatus(safari)) return platform::canListFolder(safari);
    return std::nullopt;
}

} // namespace OrletCore::FullDiskAccess
