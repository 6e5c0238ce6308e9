#pragma once

#include "OrletCore/platform/Result.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace OrletCore::platform {

// The dates the file system keeps for an item.
struct FileTimes {
    std::optional<std::chrono::system_clock::time_point> birth; // only where the file system records it
    std::chrono::system_clock::time_point modified;             // the content's last change
};

// The dates of the item at the path, not following a symbolic link in the last component.
Result<FileTimes> fileTimes(const std::string& path);

} // namespace OrletCore::platform
