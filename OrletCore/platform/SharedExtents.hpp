#pragma once

#include <optional>
#include <string>

namespace OrletCore::platform {

// Whether the file at `path` may share storage with another file (a clone, a reflinked copy), so
// that moving it may free less than its size. On a file system that can share extents (btrfs,
// XFS), FIEMAP tells, from the file's first 1,024 extents; elsewhere, and for anything but a
// regular file with blocks, the answer is false without opening anything. Nothing when the answer
// cannot be had: the item cannot be examined or opened, or the file system maps no extents for it.
// A symbolic link in the last component is not followed.
std::optional<bool> mayShareBlocks(const std::string& path);

} // namespace OrletCore::platform
