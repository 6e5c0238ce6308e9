#pragma once

#include "OrletCore/platform/FileTimes.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace OrletCore {

// When an item was last used, and where that date came from.
struct LastUsed {
    // Stored by raw name, equal to the case name.
    enum class Source : std::uint8_t {
        lastOpened,   // the file system's record of when the file was last read
        lastModified, // no such record: the modification time the scan recorded stands in
    };

    std::chrono::system_clock::time_point date;
    Source source = Source::lastModified;

    friend bool operator==(const LastUsed&, const LastUsed&) = default;

    // "last opened" or "last modified", shown beside the date.
    std::string_view label() const;

    static std::string_view rawName(Source source);
    // Any other name gives nothing.
    static std::optional<Source> sourceFromRawName(std::string_view name);
};

// Reads last-used dates. A file's access time counts as "last opened" only when it can be
// trusted: the item is a regular file, the kernel returned an access time, its file system
// records access times (is not mounted "noatime"), and the access time is not older than the
// modification time (a copy or an unpacked archive keeps an old one). Otherwise the scanned
// modification time stands in. Folders and packages always take the modification time, because
// listing a folder, the scan's own work, marks it as read.
class LastUsedReader {
public:
    // What the reader asks the system; tests give any dates.
    struct Operations {
        // The item's times, not following a final symbolic link; nothing when it cannot be examined.
        std::function<std::optional<platform::FileTimes>(const std::string& path)> times;
        // Whether the file system holding a path records access times; nothing when it cannot tell.
        std::function<std::optional<bool>(const std::string& path)> recordsAccessTimes;

        static Operations live();
    };

    explicit LastUsedReader(Operations operations = Operations::live());

    // The rule for any path, with `modified` the scanned modification time.
    static LastUsed read(const std::string& path, std::chrono::system_clock::time_point modified);

    // The same rule; each device's answer about access times is asked once and kept for the
    // reader's life (one query run).
    LastUsed lastUsed(const std::string& path, std::chrono::system_clock::time_point modified);

private:
    bool deviceRecordsAccessTimes(std::uint64_t device, const std::string& path);

    Operations operations_;
    std::unordered_map<std::uint64_t, bool> recordsByDevice_;
};

} // namespace OrletCore
