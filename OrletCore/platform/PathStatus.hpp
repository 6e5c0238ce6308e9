#pragma once

#include "OrletCore/platform/Result.hpp"

#include <string>
#include <system_error>

namespace OrletCore::platform {

enum class PathType { directory, symlink, regular, other };

// What the path names; `followLink` decides whether a symbolic link in the last component is
// followed. An automount point is not triggered.
Result<PathType> pathStatus(const std::string& path, bool followLink);

// The examination failed because nothing is there: no such entry, a component on the way that is
// no folder, or symbolic links that loop. Other failures (no permission, an I/O error) say nothing
// about whether the item is there.
bool isMissing(std::error_code error);

// An existence test that follows symbolic links: false for a missing path, a dangling link and a
// path that cannot be examined.
inline bool pathExists(const std::string& path) { return pathStatus(path, true).hasValue(); }

} // namespace OrletCore::platform
