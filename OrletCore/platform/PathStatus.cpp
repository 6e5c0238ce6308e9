/*
 * Asks the kernel for an item's type alone and sorts the answer into four kinds, while isMissing
 * sorts the errors of failed examinations.
 */
#include "OrletCore/platform/PathStatus.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace OrletCore::platform {

Result<PathType> pathStatus(const std::string& path, bool followLink)
{
    struct statx info{};
    int flags = AT_NO_AUTOMOUNT;
    if (!followLink) flags |= AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE, &info) != 0) return lastError();
    const auto mode = static_cast<mode_t>(info.stx_mode);
    if (S_ISDIR(mode)) return PathType::directory;
    // Reached only without `followLink`, since a followed link reports its target's type.
    if (S_ISLNK(mode)) return PathType::symlink;
    if (S_ISREG(mode)) return PathType::regular;
    // Sockets, pipes and devices end up here.
    return PathType::other;
}

bool isMissing(std::error_code error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::too_many_symbolic_link_levels;
}

} // namespace OrletCore::platform
