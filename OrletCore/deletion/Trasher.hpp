#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/deletion/TrashOperations.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/safety/InUseReport.hpp"
#include "OrletCore/safety/MappedFilesSnapshot.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// The one place that moves anything to the Trash. For each approved item, in order, right before
// it moves: measure it again, check it again against the safety policy and against every other
// process, prove that the journal can be written, move it, check that what arrived in the Trash
// is the approved item, and journal it. An item that fails a check is skipped with a sentence and
// journaled as skipped; the user's cancel, a journal that cannot be written and a mismatch in the
// Trash stop the whole session. Everything lands in the returned report.
//
// A plain value: copies share the journal store and the trash operations. The replaceable
// operations are called on the thread that runs the session and must be safe on any thread.
class Trasher {
public:
    using Date = std::chrono::system_clock::time_point;
    using Measure = std::function<TreeScanner::Measurement(const std::string& path)>;
    using InUse = std::function<InUseReport(const std::string& realPath, const FileStamp& stamp,
                                            const MappedFilesSnapshot& mapped)>;
    using TakeMappedSnapshot = std::function<MappedFilesSnapshot()>;
    using Clock = std::function<Date()>;
    // The item's position in the session's list (0 for the first) and the item.
    using Progress = std::function<void(std::int64_t position, const DeletionItem& item)>;
    using IsCancelled = std::function<bool()>;

    // The sentences of skips and stops.
    static constexpr std::string_view keptCopyChanged = "The copy you are keeping changed or is gone";
    static constexpr std::string_view protectedInsidePrefix = "Contains protected data: ";
    static constexpr std::string_view noLongerEmpty = "No longer empty: scan again";
    static constexpr std::string_view nameNotJournalable =
        "The name is not valid UTF-8, so the journal could not record it; nothing was moved";
    static constexpr std::string_view journalUnwritable = "Could not write the journal, so nothing was moved";
    // Ends the journal's trust problem ("The journal folder … belongs to another user").
    static constexpr std::string_view untrustedJournalSuffix = ", so nothing was moved";
    static constexpr std::string_view moveFailedPrefix = "Could not move to the Trash: ";
    static constexpr std::string_view mismatch = "The moved item did not match the approved item \u2014 check the Trash";
    static constexpr std::string_view movedButNotJournaled =
        "Moved to the Trash, but the journal could not be written. Put it back from the Trash in the file manager.";
    static constexpr std::string_view hardLinkNote = "Frees nothing while other links exist";

    // What the trasher asks of the disk, the process table and the clock.
    struct Operations {
        Measure measure = {};
        InUse inUse = {};
        TakeMappedSnapshot takeMappedSnapshot = {};
        Clock now = {};

        // Measuring with 2 walker workers, the live in-use check, a mapped-files snapshot of every
        // process but this one, and the system clock.
        static Operations live();
    };

    Trasher(SafetyPolicy policy, std::shared_ptr<JournalStore> journal, std::shared_ptr<const TrashOperations> trash,
            Operations operations = Operations::live());

    const SafetyPolicy& policy() const { return policy_; }
    const std::shared_ptr<JournalStore>& journal() const { return journal_; }
    const std::shared_ptr<const TrashOperations>& trash() const { return trash_; }
    const Operations& operations() const { return operations_; }

    // Runs one session over the items on the calling thread and returns its report; never fails.
    // `isCancelled` is asked before each item, then `progress` is told; the item being worked on
    // is always finished.
    DeletionReport run(const std::vector<DeletionItem>& items, const std::string& sessionID,
                       const Progress& progress, const IsCancelled& isCancelled) const;

private:
    SafetyPolicy policy_;
    std::shared_ptr<JournalStore> journal_;
    std::shared_ptr<const TrashOperations> trash_;
    Operations operations_;
};

} // namespace OrletCore
