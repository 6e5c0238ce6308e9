#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cstddef>
#include <string>

namespace OrletCore::platform {

// The value of the extended attribute `name` ("user.xdg.tags") of the item at the path itself: a
// symbolic link in the last component is not followed. Fails when the item has no such attribute,
// the file system keeps none, the item cannot be examined, or the value is longer than `maxBytes`
// (with the error "value too large").
Result<std::string> extendedAttribute(const std::string& path, const std::string& name, std::size_t maxBytes = 65536);

} // namespace OrletCore::platform
