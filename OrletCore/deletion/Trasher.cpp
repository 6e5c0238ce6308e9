#include "OrletCore/deletion/Trasher.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/platform/ProcessEnd.hpp"
#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/platform/Scheduling.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <optional>
#include <utility>

namespace OrletCore {
namespace {

constexpr int measuringWorkers = 2;

// The thread that prepares each move while the trasher's thread checks the item, kept for the
// process: a session of many items starts it once. The trasher waits for it at every item, so it
// takes short turns, as the trasher's own thread does.
platform::SideThread& besideTheChecks()
{
    static platform::SideThread* const thread = new platform::SideThread("orlet.trash-ahead", platform::TimeSlices::brief);
    return *thread;
}

// Journal lines are UTF-8. A skip is still recorded when a text is not: with its invalid bytes
// replaced. A move is never recorded that way (the trasher refuses such items before moving).
std::string journalText(std::string text)
{
    return Text::isValidUtf8(text) ? std::move(text) : Text::decodeLossy(text);
}

// One session's state: the growing report, the current snapshot and the unchecked maximum.
class Session {
public:
    Session(const Trasher& trasher, const std::string& sessionID) : trasher_(trasher)
    {
        report_.sessionID = sessionID;
        report_.startedAt = trasher_.operations().now();
        report_.finishedAt = trasher_.operations().now();
    }

    enum class Next { goOn, stop };

    Next process(const DeletionItem& item);

    DeletionReport finish()
    {
        report_.finishedAt = trasher_.operations().now();
        return std::move(report_);
    }

    DeletionReport& report() { return report_; }

private:
    JournalEntry entryFor(const DeletionItem& item, JournalEntry::Result result) const
    {
        return JournalEntry{.id = platform::randomUuid(),
                            .sessionID = report_.sessionID,
                            .time = trasher_.operations().now(),
                            .module = item.module,
                            .title = item.title,
                            .originalPath = item.url,
                            .root = item.root,
                            .result = result};
    }

    // The entry of an item that the safety policy approved for its move: with the real path it
    // approved and the folder that holds it.
    JournalEntry entryFor(const DeletionItem& item, JournalEntry::Result result,
                          const SafetyDecision::Allowed& approved) const
    {
        JournalEntry entry = entryFor(item, result);
        entry.originalParentRealPath = PathComponents::parent(approved.realPath);
        entry.approvedRealPath = approved.realPath;
        return entry;
    }

    Next skip(const DeletionItem& item, std::string reason)
    {
        JournalEntry entry = entryFor(item, JournalEntry::Result::skipped);
        entry.title = journalText(std::move(entry.title));
        entry.originalPath = journalText(std::move(entry.originalPath));
        entry.reason = journalText(reason);
        report_.skipped.push_back({item.title, item.url, std::move(reason)});
        (void)trasher_.journal()->append(entry); // a skip that cannot be journaled is still a skip
        return Next::goOn;
    }

    // A stop for want of a journal to write to: the report names the item, at `path` (its own by
    // default), and the journal gets nothing.
    Next stop(const DeletionItem& item, std::string reason, std::optional<std::string> path = std::nullopt)
    {
        report_.skipped.push_back({item.title, path ? std::move(*path) : item.url, std::move(reason)});
        report_.journalFailed = true;
        return Next::stop;
    }

    // A stop because what reached the Trash was not the approved item: `entry` says what is known
    // of it, and is journaled with the sentence.
    Next stopForMismatch(const DeletionItem& item, JournalEntry entry)
    {
        report_.skipped.push_back({item.title, item.url, std::string(Trasher::mismatch)});
        entry.reason = std::string(Trasher::mismatch);
        if (entry.trashPath) entry.trashPath = journalText(std::move(*entry.trashPath));
        (void)trasher_.journal()->append(entry); // the stop is reported either way
        report_.stoppedForMismatch = true;
        return Next::stop;
    }

    const Trasher& trasher_;
    DeletionReport report_;
    std::optional<MappedFilesSnapshot> snapshot_;
    std::int64_t maxUnchecked_ = 0;
};

Session::Next Session::process(const DeletionItem& item)
{
    if (item.blockedReason) return skip(item, *item.blockedReason);

    if (item.keep) {
        // The kept copy must be there, unchanged, and must not be the item itself under another
        // path: moving the item would then take the only copy.
        const auto kept = FileStamp::of(item.keep->path);
        if (!kept || !item.keep->isUnchanged(*kept) || kept->identity == item.scanStamp.identity)
            return skip(item, std::string(Trasher::keptCopyChanged));
    }

    const TreeScanner::Measurement measured = trasher_.operations().measure(item.url);
    if (measured.protectedInside)
        return skip(item, std::string(Trasher::protectedInsidePrefix) + *measured.protectedInside);
    if (item.module == DeletionModule::emptyFolders && !(measured.isEmptyFolder && measured.unreadable < 1))
        return skip(item, std::string(Trasher::noLongerEmpty));

    const SafetyDecision decision = trasher_.policy().check(item.url, item.root, item.scanStamp);
    const SafetyDecision::Allowed* approved = decision.allowedCase();
    if (approved == nullptr) return skip(item, *decision.refusal());

    const Trasher::Date checkedAt = trasher_.operations().now();
    if (!snapshot_ || snapshot_->isStale(checkedAt)) snapshot_ = trasher_.operations().takeMappedSnapshot();
    // The trashed entry must hold its texts exactly, or put back could not find the item again; a
    // name that is not UTF-8 is therefore never moved.
    bool journalable = true;
    for (const std::string* text : {&item.title, &item.url, &approved->realPath})
        journalable = journalable && Text::isValidUtf8(*text);
    if (item.note) journalable = journalable && Text::isValidUtf8(*item.note);

    // The write test makes sure of room for the entry written after the move, known but for where
    // the item lands in the Trash and the note or reason that may join it, and for what putting
    // the item back will write, beyond the room the journal keeps for putting back the items moved
    // before: a session moves nothing whose way back the disk has no room for.
    JournalEntry planned = entryFor(item, JournalEntry::Result::trashed, *approved);
    planned.note = item.note;
    const std::size_t locationBytes = trasher_.trash()->locationBytesAtMost(approved->realPath);
    const std::uint64_t entryRoom =
        JournalStore::roomFor(planned, locationBytes + Trasher::hardLinkNote.size() + Trasher::mismatch.size()) +
        JournalStore::roomFor(JournalEntry::outcomeOf(planned, JournalEntry::Result::restored), locationBytes);

    // The in-use check and then the journal's checks, while the move's own preparation (the item's
    // info file, written and flushed under no name) runs beside them: it touches neither the item
    // nor any name in the Trash.
    InUseReport use;
    std::optional<std::string> untrustedJournal;
    std::error_code unwritableJournal;
    std::unique_ptr<TrashOperations::Prepared> prepared;
    besideTheChecks().runBeside(
        [&] {
            use = trasher_.operations().inUse(approved->realPath, approved->stamp, *snapshot_);
            if (use.isInUse() || !journalable) return;
            untrustedJournal = trasher_.journal()->trustProblem();
            if (!untrustedJournal) unwritableJournal = trasher_.journal()->preflight(entryRoom);
        },
        [&] { prepared = trasher_.trash()->prepare(approved->realPath); });
    if (use.isInUse()) return skip(item, use.reason());
    maxUnchecked_ = std::max(maxUnchecked_, use.uncheckedProcesses);
    report_.uncheckedProcesses = maxUnchecked_;
    report_.uncheckedOutsideSandbox = report_.uncheckedOutsideSandbox || use.uncheckedOutsideSandbox;
    if (!journalable) return skip(item, std::string(Trasher::nameNotJournalable));

    // A journal that others can change could later send put back anywhere: nothing moves then.
    if (untrustedJournal) return stop(item, *untrustedJournal + std::string(Trasher::untrustedJournalSuffix));
    if (unwritableJournal) return stop(item, std::string(Trasher::journalUnwritable));

    std::optional<std::string> note = item.note;
    if (!approved->stamp.isDirectory) {
        const auto links = platform::linkStatus(approved->realPath);
        if (links && links->linkCount >= 2)
            note = std::string(Trasher::hardLinkNote);
    }

    // From the move to its journal line the process's end waits: the item is in its place, or in
    // the Trash with its line.
    const platform::ProcessEnd::WholeStep whole;
    TrashMove move = trasher_.trash()->moveToTrash(approved->realPath, approved->stamp.identity, prepared.get());
    if (move.foreignItemMoved) {
        // Something swapped in for the approved item reached the Trash for a moment: whatever else
        // this session would move could be swapped the same way.
        return stopForMismatch(item, entryFor(item, JournalEntry::Result::skipped, *approved));
    }
    if (!move.location)
        return skip(item, std::string(Trasher::moveFailedPrefix) + move.errorDescription);
    const std::string& trashPath = *move.location;

    const auto landed = FileStamp::of(trashPath);
    std::optional<JournalEntry::TrashedIdentity> landedIdentity;
    if (landed) landedIdentity = JournalEntry::TrashedIdentity::of(*landed, trashPath);
    const bool isApproved = landed && landed->identity == approved->stamp.identity &&
                            (landed->isDirectory || landed->size == approved->stamp.size);

    JournalEntry entry =
        entryFor(item, isApproved ? JournalEntry::Result::trashed : JournalEntry::Result::skipped, *approved);
    entry.trashPath = trashPath;
    entry.trashedIdentity = landedIdentity;

    if (!isApproved) return stopForMismatch(item, std::move(entry));

    report_.moved.push_back({item.title, item.url, measured.bytes, note});
    entry.bytes = measured.bytes;
    entry.note = note;
    if (trasher_.journal()->append(entry)) return stop(item, std::string(Trasher::movedButNotJournaled), trashPath);
    return Next::goOn;
}

} // namespace

Trasher::Operations Trasher::Operations::live()
{
    return {
        .measure = [](const std::string& path) { return TreeScanner::measure(path, measuringWorkers); },
        .inUse =
            [](const std::string& realPath, const FileStamp& stamp, const MappedFilesSnapshot& mapped) {
                return InUseChecker::check(realPath, stamp.identity, stamp.isDirectory, mapped,
                                           PathCanonicalizer::shared());
            },
        .takeMappedSnapshot =
            [] { return MappedFilesSnapshot::take(std::chrono::system_clock::now(), platform::currentProcessId()); },
        .now = [] { return std::chrono::system_clock::now(); },
    };
}

Trasher::Trasher(SafetyPolicy policy, std::shared_ptr<JournalStore> journal, std::shared_ptr<const TrashOperations> trash,
                 Operations operations)
    : policy_(std::move(policy)),
      journal_(std::move(journal)),
      trash_(std::move(trash)),
      operations_(std::move(operations))
{
    ORLET_CHECK(journal_ != nullptr && trash_ != nullptr, "a trasher needs a journal and trash operations");
    ORLET_CHECK(operations_.measure && operations_.inUse && operations_.takeMappedSnapshot && operations_.now,
                "a trasher needs every operation");
}

DeletionReport Trasher::run(const std::vector<DeletionItem>& items, const std::string& sessionID,
                            const Progress& progress, const IsCancelled& isCancelled) const
{
    // Every item waits on the disk (the journal's and the info file's flushes) and on the threads
    // that check it; on a machine whose processors other programs keep busy, short turns bring the
    // session back to a processor sooner after each wait.
    const platform::ShortTimeSlices turns;
    Session session(*this, sessionID);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (isCancelled && isCancelled()) {
            session.report().cancelled = true;
            break;
        }
        if (progress) progress(static_cast<std::int64_t>(i), items[i]);
        if (session.process(items[i]) == Session::Next::stop) break;
    }
    return session.finish();
}

} // namespace OrletCore
