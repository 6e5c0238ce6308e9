#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/scanning/FileTree.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {

class SafetyPolicy;

// The Tidy screen's empty folders: the topmost folder of each nest of empty folders two or more
// levels below the home folder, inside the Tidy scope and outside working trees, without tags or
// a custom icon and, when a minimum age is set, not touched since. Each row carries a finished
// deletion item. What counts as empty is the scanner's rule (`EmptyFolderRule`).
struct EmptyFolderFinder {
    using Clock = std::chrono::system_clock;

    // What the file system records about a folder beyond the scan.
    struct FolderInspection {
        std::optional<Clock::time_point> birth{};    // its creation date, where the file system keeps one
        std::optional<Clock::time_point> modified{}; // its content's last change, read now
        bool tagged = false;                         // it carries at least one tag
        bool customIcon = false;                     // its Finder info carries the custom-icon flag

        friend bool operator==(const FolderInspection&, const FolderInspection&) = default;

        // The dates from the file system, the tags from the "user.xdg.tags" attribute (names
        // separated by commas), the icon from `hasCustomIcon`. What cannot be read is absent.
        static FolderInspection read(const std::string& path);
        // Bit 0x04 of byte 8 of the "user.com.apple.FinderInfo" attribute (the high byte of the
        // big-endian Finder flags, whose 0x0400 marks a custom icon); links are not followed.
        static bool hasCustomIcon(const std::string& path);
    };

    // One listed folder.
    struct Row {
        std::int64_t index = 0;       // in the tree the row was made from
        std::int64_t nestedCount = 1; // empty folders in its subtree, itself included
        DeletionItem item;
        std::uint64_t bytes = 0;      // allocated, as the tree has it
        Clock::time_point modified{}; // as the scan recorded it (whole minutes)

        friend bool operator==(const Row&, const Row&) = default;
    };

    // The finder's contact with the outside world; each may be called from any thread.
    struct Operations {
        std::function<Clock::time_point()> now;
        std::function<FolderInspection(const std::string& path)> inspect;
        std::function<bool(const std::string& home)> iCloudDesktopDocuments;

        // The system clock, `FolderInspection::read` and `TidyScope::iCloudDesktopDocumentsOn`.
        static Operations live();
    };

    static constexpr double defaultMinimumAge = 2'592'000; // seconds: 30 days

    // Seconds; a folder is listed only when its latest date lies at least this far in the past.
    // Absent: any age.
    std::optional<double> minimumAge = defaultMinimumAge;
    Operations operations = Operations::live();

    EmptyFolderFinder() = default;
    explicit EmptyFolderFinder(Operations operations) : operations(std::move(operations)) {}

    // The rows for `tree`, largest first (equal sizes in node order). `home` may be given in plain
    // form: it is resolved to its real visible path when it can be. Leaves the finder unchanged.
    std::vector<Row> run(const FileTree& tree, const std::string& home, const SafetyPolicy& policy) const;

    // For every empty node, 1 + the counts of its empty children; 0 for the others.
    static std::vector<std::int64_t> nestedCounts(const FileTree& tree, const std::vector<bool>& empty);
};

} // namespace OrletCore
