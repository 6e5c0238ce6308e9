#pragma once

#include "OrletCore/platform/Result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore::platform {

// The dates the file system keeps for an item.
struct FileTimes {
    std::optional<std::chrono::system_clock::time_point> birth;    // only where the file system records it
    std::chrono::system_clock::time_point modified;                // the content's last change
    std::optional<std::chrono::system_clock::time_point> accessed; // when it was last read, where the kernel says
    bool isRegularFile = false;
    std::uint64_t device = 0; // the st_dev encoding
};

// The dates of the item at the path, not following a symbolic link in the last component. A date
// beyond what a time point holds (some 292 years either side of 1970) reads as the earliest or
// latest time point.
Result<FileTimes> fileTimes(const std::string& path);

// When the item at the path was made, in nanoseconds since 1970 (statx's seconds and nanoseconds),
// not following a symbolic link in the last component: nothing where the file system does not
// record it or the count does not fit.
Result<std::optional<std::int64_t>> birthNanos(const std::string& path);

// Whether the file system that holds the path records when files are read: false when it is
// mounted "noatime".
Result<bool> recordsAccessTimes(const std::string& path);

} // namespace OrletCore::platform
