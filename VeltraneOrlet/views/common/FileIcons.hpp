#pragma once

#include <QIcon>

#include <string>

// The desktop's icon of a file or folder (an application's own icon where the desktop knows it).
namespace VeltraneOrlet::FileIcons {

// Asks the desktop for the icon of the item at `path` (a byte path); a generic file icon when it
// knows none. Reads the disk a little: callers keep what they got.
QIcon of(const std::string& path);

} // namespace VeltraneOrlet::FileIcons
