#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore::platform {

// When the kernel says an item was last read and last modified.
struct FileTimes {
    std::uint64_t device = 0;                   // the same encoding as st_dev from lstat
    bool isRegularFile = false;
    std::optional<std::int64_t> accessedNanos;  // nothing when the file system gave no access time
    std::int64_t modifiedNanos = 0;             // nanoseconds since 1970, as in a file stamp

    friend bool operator==(const FileTimes&, const FileTimes&) = default;
};

// statx of the path, not following a symbolic link in the last component, with the attributes the
// kernel already holds (a remote file system is not asked for fresh ones); nothing when the item
// cannot be examined.
std::optional<FileTimes> fileTimes(const std::string& path);

// Whether the file system that holds the path records when files are read: false when it is
// mounted "noatime"; nothing when the file system cannot be asked.
std::optional<bool> recordsAccessTimes(const std::string& path);

} // namespace OrletCore::platform
