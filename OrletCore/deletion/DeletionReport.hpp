#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// What one trash session did: what moved to the Trash with the size measured right before the
// move, what was skipped and why, and whether and why the session stopped early.
struct DeletionReport {
    using Date = std::chrono::system_clock::time_point;

    // One item moved to the Trash.
    struct Moved {
        std::string title;
        std::string path;        // the deletion item's own path, as its producer built it
        std::uint64_t bytes = 0; // measured right before the move, not the item's estimate
        std::optional<std::string> note;

        friend bool operator==(const Moved&, const Moved&) = default;
    };

    // One item not moved, or the notice of a stop.
    struct Skipped {
        std::string title;
        std::string path; // the item's own path; its path in the Trash when its entry failed
        std::string reason;

        friend bool operator==(const Skipped&, const Skipped&) = default;
    };

    std::string sessionID;
    Date startedAt;
    Date finishedAt;
    std::vector<Moved> moved = {};
    std::vector<Skipped> skipped = {};
    bool cancelled = false;          // the user's stop took effect before an item was started
    bool stoppedForMismatch = false; // what arrived in the Trash was not the approved item
    bool journalFailed = false;      // the journal could not be written; the session stopped there
    std::int64_t uncheckedProcesses = 0; // the most processes left unchecked for any item found free
    // The session ran in a sandbox of its own, and the processes outside it could not be checked
    // for any item found free.
    bool uncheckedOutsideSandbox = false;

    friend bool operator==(const DeletionReport&, const DeletionReport&) = default;

    static constexpr std::string_view trashNote = "Disk space returns when you empty the Trash.";

    // The bytes of every moved entry, summed in wrapping arithmetic.
    std::uint64_t movedBytes() const;

    // "Moved to Trash: 2.5 GB (measured just now)."
    std::string headline() const;

    // Keys equal to the field names, dates as ISO 8601 in UTC; an absent note is left out, and so
    // is "uncheckedOutsideSandbox" where it is false.
    nlohmann::json toJson() const;
    // Every key is required but a moved entry's "note" and "uncheckedOutsideSandbox" (false when
    // missing, as in a report written before it was kept); anything else missing fails the whole
    // report.
    static std::optional<DeletionReport> fromJson(const nlohmann::json& value);
};

} // namespace OrletCore
