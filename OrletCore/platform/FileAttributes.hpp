#pragma once

#include <string>

namespace OrletCore::platform {

// True when the item at the path, not following a symbolic link in the last component, carries
// the immutable attribute: nobody, not even an administrator, may change, rename or remove it
// until the attribute is cleared. False when the file system does not report the attribute or
// the item cannot be examined.
bool isImmutable(const std::string& path);

} // namespace OrletCore::platform
