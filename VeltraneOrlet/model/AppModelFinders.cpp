#include "VeltraneOrlet/model/AppModel.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ProcessId.hpp"

#include <utility>

namespace VeltraneOrlet {
namespace {

constexpr const char* duplicatesThread = "orlet.duplicates";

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
    const Latest::Number search = duplicateSearches_.next();
    // The last search's progress stays until this one's first report replaces it.

    OrletCore::platform::NamedThread::spawnDetached(
        duplicatesThread, OrletCore::platform::NamedThread::defaultStack,
        [tree = tree(), minimumBytes = duplicateMinimumBytes(), home = home_, handle, search, receiver = receiver(),
         canonical = environment_.core.canonical, duplicates = environment_.core.duplicates, policy = policy_] {
            const std::string canonicalHome = canonical(home).value_or(home);
            auto groups = std::make_shared<std::vector<OrletCore::DuplicateGroup>>(duplicates(
                minimumBytes, *tree, canonicalHome,
                [receiver, search](const OrletCore::DuplicateProgress& progress) {
                    MainThread::post(receiver, [progress, search](AppModel& model) {
                        if (model.duplicateSearches_.isNewest(search)) model.duplicateProgress_.set(model, progress);
                    });
                },
                [handle] { return handle->isCancelled(); }));
            // A copy the policy never moves from where it stands is shown so, and takes no tick.
            for (OrletCore::DuplicateGroup& group : *groups) group.markBlocked(policy);
            // A stop asked for after the search's last check changed nothing, but it cannot be
            // told apart: the search then counts as stopped, and its groups are never taken for
            // all there are.
            const bool stopped = handle->isCancelled();
            MainThread::post(receiver, [groups, stopped, search](AppModel& model) {
                if (!model.duplicateSearches_.isNewest(search)) return;
                // Sessions that ended while the search ran may have moved copies it had listed.
                if (!model.movedDuringSearch_.empty())
                    *groups = withoutMovedCopies(std::move(*groups), std::exchange(model.movedDuringSearch_, {}));
                model.duplicateGroups_.set(model, std::move(*groups));
                model.duplicatesStopped_.set(model, stopped);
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

// How the large-and-old list is refreshed: rows of the large-and-old query, with one snapshot of
// what other processes hold open for every candidate.
struct AppModel::LargeOldRefresh {
    static constexpr const char* thread = "orlet.large-old";
    using Rows = std::vector<OrletCore::LargeOldQuery::Row>;

    AppModel& model;

    auto& running() { return model.largeOldRunning_; }
    auto& version() { return model.largeOldVersion_; }
    Latest& requests() { return model.largeOldRequests_; }
    OrletCore::LargeOldQuery filter() const { return model.largeOldQuery(); }
    auto job() const
    {
        return [query = model.largeOldQuery(), policy = model.policy_, tree = model.tree(),
                openFileSnapshot = model.environment_.core.openFileSnapshot, now = model.environment_.now,
                largeOld = model.environment_.core.largeOld] {
            const auto openFiles = openFileSnapshot(OrletCore::platform::currentProcessId());
            return largeOld(query, *tree, policy, now(), openFiles);
        };
    }
    void store(Rows rows) { model.largeOldRows_.set(model, std::move(rows)); }
};

// How the tidy lists are refreshed: the empty folders, then the broken shortcuts, in one job. Both
// finders resolve the plain home folder themselves.
struct AppModel::TidyRefresh {
    static constexpr const char* thread = "orlet.tidy";
    struct Rows {
        std::vector<OrletCore::EmptyFolderFinder::Row> emptyFolders;
        std::vector<OrletCore::BrokenShortcutFinder::Row> brokenShortcuts;
    };

    AppModel& model;

    auto& running() { return model.tidyRunning_; }
    auto& version() { return model.tidyVersion_; }
    Latest& requests() { return model.tidyRequests_; }
    std::optional<double> filter() const { return model.emptyFolderFinder().minimumAge; }
    auto job() const
    {
        return [finder = model.emptyFolderFinder(), policy = model.policy_, tree = model.tree(), home = model.home_,
                emptyFolders = model.environment_.core.emptyFolders,
                brokenShortcuts = model.environment_.core.brokenShortcuts] {
            Rows rows;
            rows.emptyFolders = emptyFolders(finder, *tree, home, policy);
            rows.brokenShortcuts = brokenShortcuts(*tree, home, policy);
            return rows;
        };
    }
    void store(Rows rows)
    {
        model.emptyFolderRows_.set(model, std::move(rows.emptyFolders));
        model.brokenShortcutRows_.set(model, std::move(rows.brokenShortcuts));
    }
};

// Recomputes a list on its own thread from copies of the tree, the filter and the policy as they
// stand, when the tree changed since its rows were made or when forced; one job at a time. Every
// request is numbered: the rows that arrive are stored, marked with the tree version they were
// computed for, and when a newer request came while the job ran, the list is refreshed once more,
// forced when its filter changed meanwhile (a changed tree is caught by the version).
template <typename Refresh>
void AppModel::refresh(bool force)
{
    if (!tree()) return;
    Refresh recipe{*this};
    const Latest::Number request = recipe.requests().next();
    if (recipe.running().get()) return; // served when the running job ends
    if (!force && recipe.version().get() == treeVersion()) return;
    recipe.running().set(*this, true);

    OrletCore::BlockingWork::run(
        Refresh::thread, recipe.job(),
        [receiver = receiver(), request, filter = recipe.filter(),
         version = treeVersion()](typename Refresh::Rows&& rows) {
            MainThread::post(receiver, [rows = std::make_shared<typename Refresh::Rows>(std::move(rows)), request,
                                        filter, version](AppModel& model) {
                Refresh recipe{model};
                recipe.store(std::move(*rows));
                recipe.version().set(model, version);
                recipe.running().set(model, false);
                if (!recipe.requests().isNewest(request)) model.refresh<Refresh>(recipe.filter() != filter);
            });
        });
}

void AppModel::refreshLargeOld(bool force)
{
    refresh<LargeOldRefresh>(force);
}

void AppModel::refreshTidy(bool force)
{
    refresh<TidyRefresh>(force);
}

} // namespace VeltraneOrlet
