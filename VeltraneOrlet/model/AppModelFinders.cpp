#include "VeltraneOrlet/model/AppModel.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ProcessId.hpp"

#include <utility>

namespace VeltraneOrlet {
namespace {

constexpr const char* duplicatesThread = "orlet.duplicates";
constexpr const char* largeOldThread = "orlet.large-old";
constexpr const char* tidyThread = "orlet.tidy";

// What one tidy run found.
struct TidyRows {
    std::vector<OrletCore::EmptyFolderFinder::Row> emptyFolders;
    std::vector<OrletCore::BrokenShortcutFinder::Row> brokenShortcuts;
};

} // namespace

// Searches the home folder of the current tree for byte-identical files, on a thread of its own.
// The search works on the tree, the minimum and the home folder as they stand now.
void AppModel::findDuplicates()
{
    if (!tree() || duplicatesRunning()) return;
    duplicatesRunning_.set(*this, true);
    duplicateGroups_.set(*this, {});
    auto handle = std::make_shared<OrletCore::ScanCancellation>();
    duplicateCancellation_.set(*this, handle);
    // The last search's progress stays until this one's first report replaces it.

    OrletCore::platform::NamedThread::spawnDetached(
        duplicatesThread, OrletCore::platform::NamedThread::defaultStack,
        [tree = tree(), minimumBytes = duplicateMinimumBytes(), home = home_, handle, receiver = receiver(),
         canonical = environment_.core.canonical, duplicates = environment_.core.duplicates] {
            const std::string canonicalHome = canonical(home).value_or(home);
            auto groups = std::make_shared<std::vector<OrletCore::DuplicateGroup>>(duplicates(
                minimumBytes, *tree, canonicalHome,
                [receiver](const OrletCore::DuplicateProgress& progress) {
                    MainThread::post(receiver, [progress](AppModel& model) { model.duplicateProgress_.set(model, progress); });
                },
                [handle] { return handle->isCancelled(); }));
            MainThread::post(receiver, [groups](AppModel& model) {
                model.duplicateGroups_.set(model, std::move(*groups));
                model.duplicatesRunning_.set(model, false);
                model.duplicatesSearched_.set(model, true);
            });
        });
}

// Stops a running duplicate search at its next check; the groups confirmed by then are kept.
void AppModel::cancelDuplicates()
{
    if (duplicateCancellation_.get()) duplicateCancellation_.get()->cancel();
}

// Recomputes the large-and-old list when the tree changed since the rows were made, or when
// forced. A request while the query runs is remembered and served when it ends.
void AppModel::refreshLargeOld(bool force)
{
    if (!tree()) return;
    if (largeOldRunning()) {
        largeOldPending_ = true;
        return;
    }
    if (!force && largeOldVersion_.get() == treeVersion()) return;
    largeOldRunning_.set(*this, true);

    const OrletCore::LargeOldQuery query = largeOldQuery();
    OrletCore::BlockingWork::run(
        largeOldThread,
        [query, policy = policy_, tree = tree(), openFileSnapshot = environment_.core.openFileSnapshot,
         now = environment_.now, largeOld = environment_.core.largeOld] {
            // One snapshot of what other processes hold open serves every candidate.
            const auto openFiles = openFileSnapshot(OrletCore::platform::currentProcessId());
            return std::make_shared<std::vector<OrletCore::LargeOldQuery::Row>>(
                largeOld(query, *tree, policy, now(), openFiles));
        },
        [receiver = receiver(), query, version = treeVersion()](std::shared_ptr<std::vector<OrletCore::LargeOldQuery::Row>> rows) {
            MainThread::post(receiver, [rows, query, version](AppModel& model) {
                model.largeOldRows_.set(model, std::move(*rows));
                model.largeOldVersion_.set(model, version);
                model.largeOldRunning_.set(model, false);
                model.afterLargeOld(query);
            });
        });
}

void AppModel::afterLargeOld(const OrletCore::LargeOldQuery& computed)
{
    if (!std::exchange(largeOldPending_, false)) return;
    // A changed filter asks for a forced run; a changed tree is caught by the version.
    refreshLargeOld(largeOldQuery() != computed);
}

// Recomputes the empty-folder and broken-shortcut lists, in one job, under the same rules as the
// large-and-old list.
void AppModel::refreshTidy(bool force)
{
    if (!tree()) return;
    if (tidyRunning()) {
        tidyPending_ = true;
        return;
    }
    if (!force && tidyVersion_.get() == treeVersion()) return;
    tidyRunning_.set(*this, true);

    const OrletCore::EmptyFolderFinder finder = emptyFolderFinder();
    OrletCore::BlockingWork::run(
        tidyThread,
        [finder, policy = policy_, tree = tree(), home = home_, emptyFolders = environment_.core.emptyFolders,
         brokenShortcuts = environment_.core.brokenShortcuts] {
            // Both finders resolve the plain home folder themselves.
            auto rows = std::make_shared<TidyRows>();
            rows->emptyFolders = emptyFolders(finder, *tree, home, policy);
            rows->brokenShortcuts = brokenShortcuts(*tree, home, policy);
            return rows;
        },
        [receiver = receiver(), minimumAge = finder.minimumAge, version = treeVersion()](std::shared_ptr<TidyRows> rows) {
            MainThread::post(receiver, [rows, minimumAge, version](AppModel& model) {
                model.emptyFolderRows_.set(model, std::move(rows->emptyFolders));
                model.brokenShortcutRows_.set(model, std::move(rows->brokenShortcuts));
                model.tidyVersion_.set(model, version);
                model.tidyRunning_.set(model, false);
                model.afterTidy(minimumAge);
            });
        });
}

void AppModel::afterTidy(std::optional<double> computedMinimumAge)
{
    if (!std::exchange(tidyPending_, false)) return;
    refreshTidy(emptyFolderFinder().minimumAge != computedMinimumAge);
}

} // namespace VeltraneOrlet
