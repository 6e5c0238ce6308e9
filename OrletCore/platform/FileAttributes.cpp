/*
 * Asks statx for the item's attribute bits.
 */
#include "OrletCore/platform/FileAttributes.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace OrletCore::platform {

bool isImmutable(const std::string& path)
{
    struct statx info{};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) != 0)
        return false;
    // The mask bit tells whether the file system reports the attribute; without it the value bit
    // means nothing.
    return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 && (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
}

} // namespace OrletCore::platform
