#pragma once

#include <optional>
#include <string>

namespace OrletCore::platform {

// The platform's realpath: every symbolic link and "." or ".." component resolved. Nothing when
// the path does not exist or cannot be resolved.
std::optional<std::string> realpath(const std::string& path);

} // namespace OrletCore::platform
