#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace VeltraneOrlet {
namespace {

// The banner after putting one entry back. An item that came back but whose journal entry could
// not be written says so, or the journal would still offer it as restorable without a word.
std::string entryMessage(const OrletCore::PutBackResult& result)
{
    if (!result.restored) return Texts::filled(Texts::putBackEntryFailed, {result.title, result.reason.value_or("")});
    const std::string message = Texts::filled(Texts::putBackEntryDone, {result.title});
    return result.reason ? Texts::filled(Texts::putBackNoted, {message, *result.reason}) : message;
}

// The banner after putting a session back: how many came back, and how many did not. Of the
// notes on items that came back it tells the first, but one whose journal entry could not be
// written before any other (an item found back in its place, say).
std::string sessionMessage(const std::vector<OrletCore::PutBackResult>& results)
{
    std::int64_t restored = 0;
    std::optional<std::string> restoredReason;
    const auto unjournaled = [](const std::optional<std::string>& reason) {
        return reason == OrletCore::PutBack::restoredButNotJournaled;
    };
    for (const OrletCore::PutBackResult& result : results) {
        if (!result.restored) continue;
        ++restored;
        if (result.reason && (!restoredReason || (unjournaled(result.reason) && !unjournaled(restoredReason))))
            restoredReason = result.reason;
    }
    const auto failed = static_cast<std::int64_t>(results.size()) - restored;

    std::string message =
        Texts::filled(restored == 1 ? Texts::putBackSessionOne : Texts::putBackSessionMany, {std::to_string(restored)});
    if (restoredReason) message = Texts::filled(Texts::putBackNoted, {message, *restoredReason});
    if (failed > 0) message = Texts::filled(Texts::putBackSomeFailed, {message, std::to_string(failed)});
    return message;
}

// A copy of the tree without the nodes of what moved (paths the tree does not hold are passed
// over); the folders' totals are recomputed. A whole disk's tree takes a while to copy.
std::shared_ptr<const OrletCore::FileTree> withoutMoved(const OrletCore::FileTree& tree,
                                                        const OrletCore::DeletionReport& report)
{
    std::vector<std::int64_t> found;
    found.reserve(report.moved.size());
    for (const OrletCore::DeletionReport::Moved& moved : report.moved)
        if (const auto index = tree.indexOfPath(moved.path, OrletCore::PathCanonicalizer::shared()))
            found.push_back(*index);
    auto edited = std::make_shared<OrletCore::FileTree>(tree.clone());
    edited->remove(found);
    return edited;
}

} // namespace

// Drops blocked items and publishes the rest as a confirmation request with an identity of its
// own, so that the same items asked for twice open the sheet twice.
void AppModel::requestTrash(const std::vector<OrletCore::DeletionItem>& items)
{
    std::vector<OrletCore::DeletionItem> selectable;
    std::copy_if(items.begin(), items.end(), std::back_inserter(selectable),
                 [](const OrletCore::DeletionItem& item) { return item.isSelectable(); });
    if (selectable.empty()) return; // a pending request stays
    confirmRequest_.set(*this, ConfirmRequest{OrletCore::platform::randomUuid(), std::move(selectable)});
}

// Consumes the pending request and runs one trash session over its items on the session's own
// thread. One session at a time: while one runs, a confirmation does nothing and the request
// stays pending, so a second run can neither end the first one's banner nor escape its stop.
void AppModel::confirmTrash()
{
    if (!confirmRequest() || isDeleting()) return;
    const std::vector<OrletCore::DeletionItem> items = confirmRequest()->items;
    confirmRequest_.set(*this, std::nullopt);
    isDeleting_.set(*this, true);
    auto handle = std::make_shared<OrletCore::ScanCancellation>();
    deletionCancellation_.set(*this, handle);
    const Latest::Number session = sessions_.next();

    session_->registerItems(items);
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const OrletCore::DeletionItem& item : items) ids.push_back(item.id);

    session_->run(
        ids,
        [receiver = receiver(), session](std::int64_t, const OrletCore::DeletionItem& item) {
            MainThread::post(receiver, [session, title = item.title](AppModel& model) {
                if (model.isDeleting() && model.sessions_.isNewest(session)) model.deletingTitle_.set(model, title);
            });
        },
        [handle] { return handle->isCancelled(); },
        [receiver = receiver(), base = std::weak_ptr<const OrletCore::FileTree>(tree())](OrletCore::DeletionReport report) {
            // On the session's thread, so the main thread does not wait for the copy. The tree is
            // not kept alive for it: one that a new scan dropped meanwhile is freed.
            EditedTree prepared{base, nullptr};
            if (const auto tree = base.lock(); tree && !report.moved.empty()) prepared.edited = withoutMoved(*tree, report);
            MainThread::post(receiver, [report = std::move(report), prepared = std::move(prepared)](AppModel& model) mutable {
                model.finishTrash(std::move(report), std::move(prepared));
            });
        });
}

// Brings every piece of state the session changed up to date, in this order, then shows the
// report and reads the journal and the volume again.
void AppModel::finishTrash(OrletCore::DeletionReport report, EditedTree prepared)
{
    applyMoves(report, std::move(prepared));
    pruneDuplicates(report);
    if (uninstallPlan()) {
        const OrletCore::InstalledApp app = uninstallPlan()->app;
        loadApps();
        planUninstall(app);
    }
    refreshLargeOld(true);
    refreshTidy(true);
    isDeleting_.set(*this, false);
    deletingTitle_.set(*this, std::nullopt);
    lastReport_.set(*this, std::move(report));
    readJournal();
    refreshVolume();
}

// Replaces the tree with a copy without what moved: work that holds the old tree keeps it
// unchanged. The copy made on the session's thread serves when the tree is still the one it was
// made from; otherwise (a scan finished meanwhile) the copy is made here.
void AppModel::applyMoves(const OrletCore::DeletionReport& report, EditedTree prepared)
{
    if (!tree() || report.moved.empty()) return;

    std::shared_ptr<const OrletCore::FileTree> edited = prepared.base.lock() == tree() ? std::move(prepared.edited) : nullptr;
    if (!edited) edited = withoutMoved(*tree(), report);

    const std::string dataVolume = environment_.core.dataVolumePath();
    if (scanRoot() == dataVolume)
        if (auto figures = environment_.core.readVolume(dataVolume)) {
            coverage_.set(*this, OrletCore::Coverage(figures->used, *edited)); // unreadable: the old coverage stays
            storeVolume(std::move(figures));
        }
    tree_.set(*this, std::move(edited));
    bumpTreeVersion();
}

// Takes what moved out of the duplicate groups shown, and out of those of a search still running.
void AppModel::pruneDuplicates(const OrletCore::DeletionReport& report)
{
    std::unordered_set<std::string> moved;
    for (const OrletCore::DeletionReport::Moved& entry : report.moved) moved.insert(entry.path);
    if (duplicatesRunning()) movedDuringSearch_.insert(moved.begin(), moved.end());
    duplicateGroups_.set(*this, withoutMovedCopies(duplicateGroups(), moved));
}

std::vector<OrletCore::DuplicateGroup> AppModel::withoutMovedCopies(std::vector<OrletCore::DuplicateGroup> groups,
                                                                    const std::unordered_set<std::string>& moved)
{
    const auto wentToTrash = [&moved](const OrletCore::DuplicateFile& file) {
        if (moved.empty()) return false;
        for (std::string path = file.path; !path.empty() && path != "/"; path = OrletCore::PathComponents::parent(path))
            if (moved.contains(path)) return true;
        return false;
    };
    std::vector<OrletCore::DuplicateGroup> kept;
    kept.reserve(groups.size());
    for (OrletCore::DuplicateGroup& group : groups) {
        std::erase_if(group.files, wentToTrash);
        if (group.files.size() >= 2) kept.push_back(std::move(group));
    }
    return kept;
}

// Stops the running trash session after the item it is working on.
void AppModel::cancelDeletion()
{
    if (deletionCancellation_.get()) deletionCancellation_.get()->cancel();
}

// The journal entries that can still be put back, from the entries as last read: the journal is
// read again after every session and put back, and only this program writes it, so the main
// thread need not read the file each time a view draws.
std::set<std::string> AppModel::restorableIDs() const
{
    const OrletCore::JournalRecords& entries = journalEntries();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries.restorable(i)) ids.insert(entries[i].id);
    return ids;
}

// Puts back one journaled item; an id that is not restorable changes nothing.
void AppModel::putBackEntry(const std::string& id)
{
    const std::optional<OrletCore::PutBackResult> result = putBackService_->putBackEntry(id);
    if (!result) return;
    putBackMessage_.set(*this, entryMessage(*result));
    afterPutBack();
}

// Puts back every restorable item of a session, also when none is left.
void AppModel::putBackSession(const std::string& sessionID)
{
    putBackMessage_.set(*this, sessionMessage(putBackService_->putBackSession(sessionID)));
    afterPutBack();
}

// Restored items are not added back to the tree; the bump lets the map and the lists catch up.
void AppModel::afterPutBack()
{
    readJournal();
    refreshVolume();
    if (tree()) bumpTreeVersion();
}

} // namespace VeltraneOrlet
