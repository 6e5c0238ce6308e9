#pragma once

#include <string>

namespace OrletCore::platform {

inline constexpr const char* firmlinksTablePath = "/usr/share/firmlinks";

// The text of the system's firmlinks table, or "" when it is missing, unreadable or not UTF-8.
// Linux has no such table, so the mapping it gives is the identity.
std::string firmlinksTableText(const std::string& path = firmlinksTablePath);

} // namespace OrletCore::platform
