#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/platform/FileStatus.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore {

// What changes when an item is modified: a stamp taken when a deletion item is built is compared
// with a fresh one right before the item moves.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;         // the length lstat reports; a negative length counts as 0
    std::int64_t modifiedNanos = 0; // nanoseconds since 1970-01-01 00:00 UTC, wrapping beyond 2262
    bool isDirectory = false;       // a symbolic link to a folder is not one

    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // lstat of the path; nothing when it fails.
    static std::optional<FileStamp> of(const std::string& path);

    // The stamp of an item's status.
    static FileStamp fromStatus(const platform::FileStatus& status);

    // Same identity, same directory flag, same modification time and, for a non-directory, the
    // same size.
    bool isUnchanged(const FileStamp& other) const;

    // {"identity": {…}, "isDirectory": …, "modifiedNanos": …, "size": …}; reading needs every key.
    nlohmann::json toJson() const;
    static std::optional<FileStamp> fromJson(const nlohmann::json& value);
};

// Seconds and nanoseconds since 1970 as one count of nanoseconds, in wrapping arithmetic.
std::int64_t nanosSince1970(std::int64_t seconds, std::int64_t nanoseconds);

} // namespace OrletCore
