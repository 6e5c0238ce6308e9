#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/FileTime.hpp"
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
    std::uint64_t size = 0;   // the length lstat reports; a negative length counts as 0
    FileTime modified{};      // the modification time
    bool isDirectory = false; // a symbolic link to a folder is not one
    FileTime changed{};       // the last change of content or status, which no user can set back

    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // lstat of the path; nothing when it fails.
    static std::optional<FileStamp> of(const std::string& path);

    // The stamp of an item's status.
    static FileStamp fromStatus(const platform::FileStatus& status);

    // Same identity, same directory flag, same modification time and, for a non-directory, the
    // same size. The change time is not compared: a rename or a new hard link moves it on.
    bool isUnchanged(const FileStamp& other) const;

    // {"identity": {…}, "isDirectory": …, "modifiedNanos": …, "size": …}, the modification time as
    // one count of nanoseconds since 1970 (wrapping beyond 2262), without the change time; reading
    // needs every key.
    nlohmann::json toJson() const;
    static std::optional<FileStamp> fromJson(const nlohmann::json& value);
};

} // namespace OrletCore
