// Moving to the Trash and putting back through the model: real scans of a folder in a temporary
// home, the real trasher and put back, with trash and restore operations that the test can hold,
// fail or follow with trouble.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/platform/TrashFolder.hpp"
#include "tests/support/NextSecond.hpp"
#include "tests/support/RunProgram.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace VeltraneOrletTest;
using OrletCore::DeletionItem;
using OrletCore::DeletionReport;
using OrletCore::JournalEntry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The home Trash, with a gate the test may close before each move and paths whose move fails.
class HeldTrash final : public OrletCore::TrashOperations {
public:
    // The test's thread sets up `failing_` and `held_` while moves run on another thread, so the
    // outcome is settled first, then the gate is entered, then the real move is made. A failing
    // item still passes the gate and counts as a call there, but the real Trash is never touched
    // for it.
    OrletCore::TrashMove moveToTrash(const std::string& path, const OrletCore::FileIdentity& approved) const override
    {
        bool fails = false;
        {
            // The lock covers only the lookup and is dropped before the gate. If it were kept
            // while a move waits there, a test calling `fail()` on its own thread would wait for a
            // move that only the test can release.
            std::lock_guard guard(lock_);
            // Only the last part of the path is compared, so failing "a.bin" fails that name in
            // whichever folder it stands.
            fails = failing_.contains(fs::path(path).filename().string());
        }
        if (held_) gate.enter(path);
        if (fails) return OrletCore::TrashMove::failed("the disk said no");
        return live_.moveToTrash(path, approved);
    }

    // Nothing sets `held_` back to false: a test ends the holding with `gate.releaseAll()`, after
    // which later moves still enter the gate but go straight through.
    void hold() { held_ = true; }
    void fail(const std::string& name)
    {
        std::lock_guard guard(lock_);
        failing_.insert(name);
    }

    // Mutable because `moveToTrash` is const yet has to record its call, and public because the
    // tests wait for calls and release them here.
    mutable SteppedJob<std::string> gate;

private:
    OrletCore::LiveTrash live_;
    // Written by the test while a session may be reading it on another thread, hence atomic; the
    // set of names needs `lock_` instead.
    std::atomic<bool> held_ = false;
    mutable std::mutex lock_;
    std::set<std::string> failing_;
};

// Moves out of the Trash as the live restore does; a named item fails to move, and `afterMove`
// runs after each move that worked. Put back runs on the main thread only.
class ScriptedRestore final : public OrletCore::RestoreOperations {
public:
    std::error_code move(const std::string& from, const std::string& to,
                         const OrletCore::FileIdentity& expected) const override
    {
        // The name is taken from the destination, the item's original path, since an item may bear
        // another name inside the Trash. The refusal comes before the real move, so the item stays
        // in the Trash and can be put back later.
        if (failing.contains(fs::path(to).filename().string())) return std::make_error_code(std::errc::io_error);
        const std::error_code error = live_.move(from, to, expected);
        // The hook runs before the result goes back to the caller, so what it changes, such as the
        // journal's path, is already changed when the put back goes on to journal the move.
        if (!error && afterMove) afterMove();
        return error;
    }

    std::set<std::string> failing;
    std::function<void()> afterMove;

private:
    OrletCore::LiveRestore live_;
};

// A model that scans "Scan" in a temporary home for real: a.bin, b.bin, Folder/c.bin and
// Folder/d.bin. The finders, the application list and the planner are fakes that record their
// calls; every signal and every volume read after `record()` lands in `events`.
class TrashSessions : public ::testing::Test {
protected:
    TrashSessions()
    {
        // All four files have the same 5000 bytes, the size that `group()` gives its duplicate
        // groups.
        for (const char* name : {"Scan/a.bin", "Scan/b.bin", "Scan/Folder/c.bin", "Scan/Folder/d.bin"})
            fake.home.writeFile(name, std::string(5000, 'x'));
        root = fake.home / "Scan";
    }

    // The body of a destructor runs before the members are destroyed, so no move is left waiting
    // at the gate when the model goes.
    ~TrashSessions() override { trash->gate.releaseAll(); }

    // Builds the model in layers: the fake environment, then the real scan and the scripted
    // services, then the test's own changes. With `settled` false the test sees the model as it is
    // right after construction, for instance with its journal still loading.
    void makeModel(const std::function<void(AppEnvironment&)>& adjust = {}, bool settled = true)
    {
        AppEnvironment environment = fake.make();
        CoreServices& core = environment.core;
        core.scan = CoreServices::live().scan;
        core.trash = trash;
        core.restore = restore;
        // The closures hold the shared pointers rather than the fixture, and read through them at
        // each call. A test can therefore flip `volumeReadable` or fill `duplicateGroups` after
        // the model is built and the next call sees it.
        core.readVolume = [events = events, readable = volumeReadable](const std::string&) {
            events->push_back("readVolume");
            return *readable ? std::optional(FakeEnvironment::volume()) : std::nullopt;
        };
        // Gives back whatever the test has put in `duplicateGroups`, without looking at the tree
        // or the minimum size, so the paths in the groups need not exist on disk.
        core.duplicates = [groups = duplicateGroups](std::uint64_t, const OrletCore::FileTree&, const std::string&,
                                                     const OrletCore::DuplicateFinder::Progress&,
                                                     const OrletCore::DuplicateFinder::IsCancelled&) { return *groups; };
        core.installedApps = [log = fake.log](const std::vector<std::string>&) {
            log->add("installedApps");
            return std::vector<OrletCore::InstalledApp>();
        };
        core.planUninstall = [log = fake.log](const OrletCore::InstalledApp& app, const std::vector<OrletCore::InstalledApp>&,
                                              const OrletCore::LeftoverMatcher&, const OrletCore::SafetyPolicy&) {
            log->add("planUninstall " + app.path);
            OrletCore::UninstallPlan plan;
            plan.app = app;
            return plan;
        };
        // The last chance to replace a service, as the environment is moved into the model on the
        // next line; coming after the defaults, the test's choice wins over them.
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        if (settled) settle();
    }

    void scan()
    {
        model->startScan(root);
        // ASSERT macros return from the function they stand in and so need one that returns void.
        // The helpers below that return a value use EXPECT and a fallback instead.
        ASSERT_TRUE(waitUntil([&] { return model->scanState() == AppModel::ScanState::done; }));
    }

    std::optional<std::int64_t> node(const std::string& relative) const
    {
        // Looks in the tree the model holds at this moment, so the same call finds an item before
        // a session and gives nullopt once the session has taken it out.
        return model->tree()->indexOfPath(root + "/" + relative, OrletCore::PathCanonicalizer::shared());
    }

    DeletionItem item(const std::string& relative) const
    {
        // Must be called while the item is still in the tree. For a path that is not there the
        // expectation fails, and index 0, the root, stands in so that the code below has a valid
        // node to work on.
        const auto index = node(relative);
        EXPECT_TRUE(index) << relative;
        auto made = DeletionItem::fromTree(*model->tree(), index.value_or(0), OrletCore::DeletionModule::map,
                                           model->policy());
        EXPECT_TRUE(made && made->isSelectable()) << relative;
        return made.value_or(DeletionItem{});
    }

    // Confirms the items and waits for the session's report.
    const DeletionReport& session(const std::vector<std::string>& relatives)
    {
        // The items are all made from the tree before the request, since a finished session
        // replaces the tree and its indexes.
        std::vector<DeletionItem> items;
        for (const std::string& relative : relatives) items.push_back(item(relative));
        // Without this, the report of an earlier session would end the wait below at once. When
        // there is no report yet it sends no signal, so a recorded order still begins with
        // "confirmRequest".
        model->setLastReport(std::nullopt);
        model->requestTrash(items);
        model->confirmTrash();
        EXPECT_TRUE(waitUntil([&] { return model->lastReport().has_value(); }));
        // The reference points into the model and shows only the latest session. A test that goes
        // on to another session or compares reports takes a copy.
        return *model->lastReport();
    }

    // Records the model's signals from now on, by name.
    void record()
    {
        const std::vector<std::pair<const char*, void (AppModel::*)()>> watched = {
            {"confirmRequest", &AppModel::confirmRequestChanged},
            {"isDeleting", &AppModel::isDeletingChanged},
            {"deletionCancellation", &AppModel::deletionCancellationChanged},
            {"deletingTitle", &AppModel::deletingTitleChanged},
            {"tree", &AppModel::treeChanged},
            {"coverage", &AppModel::coverageChanged},
            {"treeVersion", &AppModel::treeVersionChanged},
            {"duplicateGroups", &AppModel::duplicateGroupsChanged},
            {"appsLoading", &AppModel::appsLoadingChanged},
            {"uninstallLoading", &AppModel::uninstallLoadingChanged},
            {"largeOldRunning", &AppModel::largeOldRunningChanged},
            {"tidyRunning", &AppModel::tidyRunningChanged},
            {"lastReport", &AppModel::lastReportChanged},
            {"journalEntries", &AppModel::journalEntriesChanged},
            {"putBackMessage", &AppModel::putBackMessageChanged},
        };
        // Call this once for each model: a second call would empty the list but connect every
        // signal again, and each name would then be listed twice.
        events->clear();
        for (const auto& [name, signal] : watched)
            QObject::connect(model.get(), signal, model.get(), [events = events, name = name] { events->push_back(name); });
    }

    std::vector<std::string> trashedIDs() const
    {
        // Keeps the journal's order, which for one session is the order in which its items were
        // confirmed; the tests index the result on that ground.
        std::vector<std::string> ids;
        for (const JournalEntry& entry : model->journalEntries())
            if (entry.result == JournalEntry::Result::trashed) ids.push_back(entry.id);
        return ids;
    }

    FakeEnvironment fake;
    std::string root;
    std::shared_ptr<HeldTrash> trash = std::make_shared<HeldTrash>();
    std::shared_ptr<ScriptedRestore> restore = std::make_shared<ScriptedRestore>();
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>(); // main thread
    std::shared_ptr<bool> volumeReadable = std::make_shared<bool>(true);
    std::shared_ptr<std::vector<OrletCore::DuplicateGroup>> duplicateGroups =
        std::make_shared<std::vector<OrletCore::DuplicateGroup>>();
    // Declared last so that it is destroyed first, while the temporary home and the fakes it works
    // with still exist.
    std::unique_ptr<AppModel> model;
};

// `keep` is stored as given and need not be among `paths`. The tests use this for a group whose
// suggested copy has moved away while the suggestion stayed.
OrletCore::DuplicateGroup group(std::vector<std::string> paths, std::string keep)
{
    OrletCore::DuplicateGroup made;
    made.bytes = 5000;
    made.suggestedKeep = std::move(keep);
    for (std::string& path : paths) {
        OrletCore::DuplicateFile file;
        file.path = std::move(path);
        made.files.push_back(std::move(file));
    }
    return made;
}

// The groups as the model keeps them once a search has found them: each copy that never moves
// from where it stands marked so.
std::vector<OrletCore::DuplicateGroup> marked(std::vector<OrletCore::DuplicateGroup> groups,
                                              const OrletCore::SafetyPolicy& policy)
{
    // Without this step a comparison with the model's groups could fail on the marks alone, as the
    // groups made by `group()` carry none.
    for (OrletCore::DuplicateGroup& group : groups) group.markBlocked(policy);
    return groups;
}

TEST_F(TrashSessions, ARequestHoldsOnlyItemsThatMayMoveAndIsNewEachTime)
{
    makeModel();
    scan();
    DeletionItem blocked = item("b.bin");
    // A reason set by hand is enough to make the item unselectable; the file itself has not
    // changed.
    blocked.blockedReason = "Changed since the scan \u2014 scan again";

    model->requestTrash({blocked});
    EXPECT_FALSE(model->confirmRequest()) << "nothing selectable: no sheet";

    const DeletionItem a = item("a.bin"), folder = item("Folder");
    model->requestTrash({folder, blocked, a});
    ASSERT_TRUE(model->confirmRequest());
    EXPECT_EQ(model->confirmRequest()->items, (std::vector{folder, a})) << "the caller's order, the blocked one gone";
    // A copy, because the second request below replaces the one this id belongs to.
    const std::string first = model->confirmRequest()->id;

    model->requestTrash({blocked});
    ASSERT_TRUE(model->confirmRequest()) << "an earlier pending request stays";
    EXPECT_EQ(model->confirmRequest()->id, first);

    // Recording starts only now, so the list shows that replacing a pending request sends one
    // signal, not one for closing the old sheet and one for opening the new.
    record();
    model->requestTrash({folder, a});
    EXPECT_NE(model->confirmRequest()->id, first) << "the same items make a request of their own";
    EXPECT_THAT(*events, ElementsAre("confirmRequest"));
}

// Sets up something for each part of the model to refresh (duplicate groups, a shown uninstall
// plan, a tree with known sizes), runs one session over two files and a folder, then checks the
// signals first and the state after.
TEST_F(TrashSessions, ASessionAppliesItsReportToEveryPieceOfStateInOrder)
{
    makeModel();
    scan();
    // The session takes a, b and, through its folder, c. The first group drops from three copies
    // to two and stays, the second from two to one and goes, the third from three to two and keeps
    // c as its suggestion, and the fourth is untouched: four groups become three.
    const std::string a = root + "/a.bin", b = root + "/b.bin", c = root + "/Folder/c.bin";
    *duplicateGroups = {group({a, fake.home / "x1", fake.home / "x2"}, fake.home / "x1"),
                        group({b, fake.home / "y1"}, fake.home / "y1"),
                        group({c, fake.home / "z1", fake.home / "z2"}, c),
                        group({fake.home / "w1", fake.home / "w2"}, fake.home / "w1")};
    model->findDuplicates();
    ASSERT_TRUE(waitUntil([&] { return model->duplicatesSearched(); }));
    OrletCore::InstalledApp app;
    app.path = "/Applications/Old.app";
    // The plan has to be on show before the session, as it is the shown plan that the session's
    // end makes again. This call is the first of the two counted at the end.
    model->planUninstall(app);
    ASSERT_TRUE(waitUntil([&] { return !model->uninstallLoading(); }));
    // Read before the session, because these nodes can no longer be looked up afterwards. Folder's
    // figure already includes c.bin and d.bin, so they are not added on their own.
    const std::uint64_t movedBytes = model->tree()->allocated(*node("a.bin")) + model->tree()->allocated(*node("b.bin")) +
                                     model->tree()->allocated(*node("Folder"));
    const std::uint64_t rootBytes = model->tree()->allocated(0);
    const std::int64_t version = model->treeVersion();
    // Holding the old tree shows that the session edits a copy: `a.bin` is still attached here
    // after the model's own tree has lost it.
    const auto oldTree = model->tree();

    record();
    const DeletionReport& report = session({"a.bin", "b.bin", "Folder"});

    EXPECT_THAT(report.moved, ElementsAre(::testing::Field(&DeletionReport::Moved::path, a),
                                          ::testing::Field(&DeletionReport::Moved::path, b),
                                          ::testing::Field(&DeletionReport::Moved::path, root + "/Folder")));
    const std::vector<std::string> expected = {
        "confirmRequest",                                       // the sheet opens
        "confirmRequest", "isDeleting", "deletionCancellation", // the sheet closes, the banner shows
        "deletingTitle", "deletingTitle", "deletingTitle",      // a title per item, as the session reaches it
        "tree", "treeVersion", "duplicateGroups", "appsLoading", "uninstallLoading", "largeOldRunning", "tidyRunning",
        "isDeleting", "deletingTitle", "lastReport", "journalEntries", "readVolume"};
    // Only the first 19 signals are compared. The application list and the plan finish loading
    // later and add signals of their own, at a moment the test does not fix.
    ASSERT_GE(events->size(), expected.size());
    EXPECT_EQ(std::vector(events->begin(), events->begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

    EXPECT_FALSE(node("a.bin") || node("b.bin") || node("Folder") || node("Folder/c.bin"));
    EXPECT_EQ(model->tree()->allocated(0), rootBytes - movedBytes) << "the folders' totals follow";
    EXPECT_EQ(model->treeVersion(), version + 1);
    EXPECT_TRUE(oldTree->isAttached(*oldTree->indexOfPath(a, OrletCore::PathCanonicalizer::shared())))
        << "the tree others hold is left as it was";
    EXPECT_FALSE(model->coverage()) << "a folder's scan has no coverage";

    ASSERT_EQ(model->duplicateGroups().size(), 3u);
    EXPECT_EQ(model->duplicateGroups()[0], marked({group({fake.home / "x1", fake.home / "x2"}, fake.home / "x1")}, model->policy())[0])
        << "a group of three keeps two, and its suggestion";
    EXPECT_EQ(model->duplicateGroups()[1], marked({group({fake.home / "z1", fake.home / "z2"}, c)}, model->policy())[0])
        << "a copy inside a moved folder went with it";
    EXPECT_EQ(model->duplicateGroups()[2].files.size(), 2u) << "a group of two whose copy moved is gone";

    EXPECT_FALSE(model->isDeleting());
    EXPECT_FALSE(model->deletingTitle());
    EXPECT_EQ(trashedIDs().size(), 3u);
    // The loading flags go up during the session's end but the work finishes later, so the log is
    // read only once both are down.
    ASSERT_TRUE(waitUntil([&] { return !model->appsLoading() && !model->uninstallLoading(); }));
    const auto calls = fake.log->snapshot();
    // The log covers the model's whole life, so the single call is the one made at the session's
    // end.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "installedApps"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "planUninstall /Applications/Old.app"), 2)
        << "the shown plan is made again";
}

// A duplicate search still running when a session ends may list what the session moved: its
// groups lose those copies when they arrive, as the groups shown at the session's end do, so the
// Duplicates screen never offers to move the twin of a copy that is gone.
TEST_F(TrashSessions, ADuplicateSearchThatOutlastsASessionLosesWhatTheSessionMoved)
{
    auto search = std::make_shared<SteppedJob<std::uint64_t>>();
    makeModel([&](AppEnvironment& environment) {
        environment.core.duplicates = [search, groups = duplicateGroups](
                                          std::uint64_t minimumBytes, const OrletCore::FileTree&, const std::string&,
                                          const OrletCore::DuplicateFinder::Progress&,
                                          const OrletCore::DuplicateFinder::IsCancelled&) {
            const auto found = *groups; // what the search found before the session moved anything
            // The search waits here with its copy already taken. Once the test has seen the call
            // arrive, it can run a session, and later refill `duplicateGroups`, without changing
            // what this search returns.
            search->enter(minimumBytes);
            return found;
        };
    });
    scan();
    const std::string a = root + "/a.bin", b = root + "/b.bin", c = root + "/Folder/c.bin", d = root + "/Folder/d.bin";
    const std::string x = fake.home / "x.bin";
    struct Case {
        const char* name;
        std::string moved;
        std::vector<OrletCore::DuplicateGroup> found, kept;
    };
    // With a.bin moved, {a, b} has one copy left and goes, while {c, d, x} stays whole. With
    // Folder moved, {c, b, x} becomes {b, x} and {d, b} goes. Both cases run on one model, so the
    // second leaves out a.bin, which is gone by then.
    const Case cases[] = {
        {"a moved file", "a.bin", {group({a, b}, b), group({c, d, x}, c)}, {group({c, d, x}, c)}},
        {"a moved folder", "Folder", {group({c, b, x}, b), group({d, b}, b)}, {group({b, x}, b)}},
    };
    for (const Case& c : cases) {
        *duplicateGroups = c.found;
        // The number of calls so far is also the index of the next one, counted from zero: the
        // first round reads 0, waits for 1 call and releases call 0.
        const std::size_t searches = search->calls();
        model->findDuplicates();
        ASSERT_TRUE(search->waitForCalls(searches + 1)) << c.name;

        const DeletionReport& report = session({c.moved});
        ASSERT_EQ(report.moved.size(), 1u) << c.name;
        EXPECT_TRUE(model->duplicatesRunning()) << c.name << ": the session ended while the search ran";
        search->release(searches);
        ASSERT_TRUE(waitUntil([&] { return !model->duplicatesRunning(); })) << c.name;
        EXPECT_EQ(model->duplicateGroups(), marked(c.kept, model->policy())) << c.name;
    }
    // The fixture's destructor opens only the trash gate, so this one is opened here.
    search->releaseAll();
}

TEST_F(TrashSessions, AWholeDiskScanKeepsItsCoverageInStepWithTheTree)
{
    // Naming the scanned folder as the data volume makes the model treat its scan as one of the
    // whole disk, which is what gives it a coverage at all.
    makeModel([this](AppEnvironment& environment) { environment.core.dataVolumePath = [root = root] { return root; }; });
    scan();
    ASSERT_TRUE(model->coverage());
    const std::uint64_t measured = model->coverage()->measured;
    const std::uint64_t folderBytes = model->tree()->allocated(*node("Folder"));

    session({"Folder"});
    ASSERT_TRUE(model->coverage());
    EXPECT_EQ(model->coverage()->measured, measured - folderBytes);

    *volumeReadable = false;
    // A copy taken after the first session, so the comparison shows that the second session left
    // the coverage alone although the tree went on to lose a.bin.
    const OrletCore::Coverage before = *model->coverage();
    const std::int64_t version = model->treeVersion();
    session({"a.bin"});
    EXPECT_EQ(model->coverage(), before) << "an unreadable volume keeps the old coverage";
    EXPECT_EQ(model->treeVersion(), version + 1);
    EXPECT_FALSE(node("a.bin"));
}

TEST_F(TrashSessions, OneSessionAtATimeAndStopAfterThisItem)
{
    makeModel();
    scan();
    trash->hold();
    model->requestTrash({item("a.bin"), item("b.bin")});
    model->confirmTrash();
    EXPECT_TRUE(model->isDeleting());
    EXPECT_FALSE(model->confirmRequest()) << "the sheet closes";
    ASSERT_TRUE(trash->gate.waitForCalls(1));
    // Reaching the gate and showing the title are separate events: the move runs on its own
    // thread, while the title reaches the model through the event loop, so each has its own wait.
    ASSERT_TRUE(waitUntil([&] { return model->deletingTitle() == "a.bin"; }));

    model->requestTrash({item("Folder")});
    // The request itself is accepted during a session and only the confirmation is ignored. It
    // therefore stays pending and is the one confirmed further down, once the first session is
    // over.
    model->confirmTrash();
    EXPECT_TRUE(model->confirmRequest()) << "a confirmation while a session runs does nothing";

    // The stop has to come before the release: in the other order the session could go on to b.bin
    // before it saw the cancellation.
    model->cancelDeletion();
    trash->gate.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->lastReport().has_value(); }));
    const DeletionReport report = *model->lastReport();
    EXPECT_TRUE(report.cancelled);
    EXPECT_THAT(report.moved, ElementsAre(::testing::Field(&DeletionReport::Moved::path, root + "/a.bin")))
        << "the item being moved is finished, the next one not started";
    EXPECT_TRUE(fs::exists(root + "/b.bin"));
    EXPECT_FALSE(model->isDeleting());
    EXPECT_EQ(trash->gate.calls(), 1u) << "no second session ran";

    model->cancelDeletion(); // the finished session's handle: nothing to stop
    model->confirmTrash();
    // Nothing clears the last report here, so having one proves nothing; the wait is for a report
    // that differs from the copy. Its `cancelled` is false, so the earlier stop does not carry
    // over.
    ASSERT_TRUE(waitUntil([&] { return model->lastReport() != report; }));
    EXPECT_THAT(model->lastReport()->moved, ElementsAre(::testing::Field(&DeletionReport::Moved::path, root + "/Folder")));
    EXPECT_FALSE(model->lastReport()->cancelled);
}

TEST_F(TrashSessions, ATreeScannedDuringTheSessionLosesWhatMovedToo)
{
    makeModel();
    scan();
    trash->hold();
    model->requestTrash({item("a.bin")});
    model->confirmTrash();
    ASSERT_TRUE(trash->gate.waitForCalls(1));
    // Kept to prove that the second scan really replaced the tree while the move was still held.
    const auto before = model->tree();
    fake.home.writeFile("Scan/new.bin", "new");
    scan(); // sees a.bin still in place, and new.bin
    ASSERT_NE(model->tree(), before);
    ASSERT_TRUE(node("a.bin"));
    // Read after the second scan, so the one step counted at the end belongs to the session alone.
    const std::int64_t version = model->treeVersion();

    trash->gate.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->lastReport().has_value(); }));
    ASSERT_EQ(model->lastReport()->moved.size(), 1u);
    EXPECT_FALSE(node("a.bin"));
    EXPECT_TRUE(node("new.bin")) << "the newer tree was edited, not the one the session started with";
    EXPECT_EQ(model->treeVersion(), version + 1);
}

TEST_F(TrashSessions, ASessionThatMovedNothingLeavesTheTreeButRefreshesTheRest)
{
    makeModel();
    scan();
    *duplicateGroups = {group({root + "/a.bin", fake.home / "x1"}, fake.home / "x1")};
    model->findDuplicates();
    ASSERT_TRUE(waitUntil([&] { return model->duplicatesSearched(); }));
    trash->fail("a.bin");
    // Holding the failing move leaves time to cancel before b.bin is reached. The session then
    // ends with one item skipped, one never started and none moved.
    trash->hold();
    const std::int64_t version = model->treeVersion();

    model->requestTrash({item("a.bin"), item("b.bin")});
    // Started after the request, so the opening of the sheet is not in the list.
    record();
    model->confirmTrash();
    ASSERT_TRUE(trash->gate.waitForCalls(1));
    model->cancelDeletion();
    trash->gate.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->lastReport().has_value(); }));

    const DeletionReport& report = *model->lastReport();
    EXPECT_TRUE(report.cancelled);
    EXPECT_THAT(report.moved, IsEmpty());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, "Could not move to the Trash: the disk said no");
    EXPECT_EQ(model->treeVersion(), version);
    EXPECT_TRUE(node("a.bin"));
    EXPECT_EQ(model->duplicateGroups().size(), 1u);
    for (const char* name : {"tree", "treeVersion", "duplicateGroups"})
        EXPECT_THAT(*events, ::testing::Not(::testing::Contains(name)));
    for (const char* name : {"largeOldRunning", "tidyRunning", "lastReport", "journalEntries", "readVolume"})
        EXPECT_THAT(*events, ::testing::Contains(name)) << "the lists, the report, the journal and the volume anew";
    // One entry for two confirmed items: the failed one is journaled as skipped, and the one never
    // started leaves no trace.
    ASSERT_EQ(model->journalEntries().size(), 1u);
    EXPECT_EQ(model->journalEntries()[0].result, JournalEntry::Result::skipped);
}

TEST_F(TrashSessions, PuttingBackAnEntryOrASessionSaysWhatHappened)
{
    makeModel();
    scan();
    OrletTest::waitForTheNextSecond();
    const DeletionReport report = session({"a.bin", "b.bin", "Folder"});
    ASSERT_EQ(report.moved.size(), 3u);
    const std::vector<std::string> ids = trashedIDs(); // a.bin, b.bin, Folder
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(model->restorableIDs(), (std::set<std::string>(ids.begin(), ids.end())));

    // An id that is not restorable: no message, nothing read again.
    record();
    model->putBackEntry("no such entry");
    EXPECT_THAT(*events, IsEmpty());
    EXPECT_FALSE(model->putBackMessage());

    const std::int64_t version = model->treeVersion();
    model->putBackEntry(ids[0]);
    EXPECT_EQ(model->putBackMessage(), "Put back: a.bin");
    EXPECT_TRUE(fs::exists(root + "/a.bin"));
    EXPECT_FALSE(node("a.bin")) << "restored items are not added back to the tree";
    // The version goes up although the tree gains nothing, so a higher version alone does not mean
    // that the item is back in the tree.
    EXPECT_EQ(model->treeVersion(), version + 1);
    EXPECT_THAT(*events, ElementsAre("putBackMessage", "journalEntries", "readVolume", "treeVersion"));
    EXPECT_EQ(model->restorableIDs(), (std::set<std::string>{ids[1], ids[2]}));

    // One back and one refused: the refusal is counted; the entry form names the reason.
    fake.home.makeFolder("Scan/Folder");
    model->putBackEntry(ids[2]);
    EXPECT_EQ(model->putBackMessage(),
              "Could not put back Folder: Something already exists at the original location");
    // Only what is still restorable is tried. a.bin is already back and is not counted, b.bin
    // returns, and Folder is refused because of the folder made above: one and one.
    model->putBackSession(report.sessionID);
    EXPECT_EQ(model->putBackMessage(), "Put back 1 item; 1 could not be put back (see the journal)");
    EXPECT_TRUE(fs::exists(root + "/b.bin"));

    events->clear();
    model->putBackSession(report.sessionID);
    EXPECT_EQ(model->putBackMessage(), "Put back 0 items; 1 could not be put back (see the journal)");
    // The folder made above is empty, so a plain remove is enough to free the original place for
    // the one in the Trash.
    fs::remove(root + "/Folder");
    model->putBackSession(report.sessionID);
    EXPECT_EQ(model->putBackMessage(), "Put back 1 item");
    model->putBackSession(report.sessionID);
    EXPECT_EQ(model->putBackMessage(), "Put back 0 items") << "nothing restorable is still an answer";
    // The list was cleared before the last three calls, so each of them read the volume once, even
    // the one that found nothing to put back.
    EXPECT_EQ(std::count(events->begin(), events->end(), "readVolume"), 3) << "and still reloads";
    EXPECT_EQ(model->restorableIDs(), std::set<std::string>{});
}

TEST_F(TrashSessions, PutBackTellsOfAFailedMoveAndOfAJournalThatCouldNotBeWritten)
{
    makeModel();
    scan();
    OrletTest::waitForTheNextSecond();
    const DeletionReport first = session({"a.bin", "b.bin"});
    const std::vector<std::string> ids = trashedIDs();
    ASSERT_EQ(ids.size(), 2u);

    restore->failing = {"a.bin"};
    model->putBackEntry(ids[0]);
    // The system's own wording is asked for rather than written out, as it differs between
    // platforms.
    EXPECT_EQ(model->putBackMessage(), "Could not put back a.bin: Could not put it back: " +
                                           std::make_error_code(std::errc::io_error).message());
    restore->failing.clear();

    // The item comes back, then the journal turns into a folder: the entry cannot be written.
    const std::string journal = model->journal().url();
    // A folder in the journal's place makes the next write fail, while the real journal waits
    // beside it under another name. The hook stays set and does the same again after a.bin's move
    // below.
    restore->afterMove = [journal] {
        fs::rename(journal, journal + ".aside");
        fs::create_directory(journal);
    };
    model->putBackEntry(ids[1]);
    EXPECT_EQ(model->putBackMessage(), "Put back: b.bin (Put back, but the journal could not be written)");
    EXPECT_TRUE(fs::exists(root + "/b.bin"));

    // The journal back in place still offers b.bin, whose entry went missing: it is found back in
    // its place and journaled so, where the file system keeps birth times to know it by (else it
    // is no longer in the Trash). a.bin comes back and the journal fails again, which the banner
    // tells before anything else.
    fs::remove(journal);
    // The folder has to go first, as a file cannot be renamed onto a folder.
    fs::rename(journal + ".aside", journal);
    const auto birth = OrletCore::platform::birthNanos(root + "/b.bin");
    // A missing birth time and one of zero both count as unknown.
    const bool knownByBirth = birth && *birth;
    model->putBackSession(first.sessionID);
    EXPECT_EQ(model->putBackMessage(),
              knownByBirth ? "Put back 2 items (Put back, but the journal could not be written)"
                           : "Put back 1 item (Put back, but the journal could not be written); 1 could not be put back "
                             "(see the journal)");
    EXPECT_TRUE(fs::exists(root + "/a.bin"));
}

TEST_F(TrashSessions, ALongJournalIsFirstReadOnAThreadOfItsOwnAndAPutBackMeanwhileReadsItAgain)
{
    makeModel();
    scan();
    OrletTest::waitForTheNextSecond();
    session({"a.bin", "b.bin"});
    const std::vector<std::string> ids = trashedIDs();
    ASSERT_EQ(ids.size(), 2u);

    // Every journal counts as long here: the model starts without its entries.
    model.reset();
    // With a limit of zero bytes the journal left by the session above counts as long. The model
    // is not settled, as that could let the entries arrive before the test looks.
    makeModel([](AppEnvironment& environment) { environment.quickJournalBytes = 0; }, false);
    EXPECT_TRUE(model->journalLoading());
    EXPECT_TRUE(model->journalEntries().empty());
    record();
    QObject::connect(model.get(), &AppModel::journalLoadingChanged, model.get(),
                     [events = events] { events->push_back("journalLoading"); });
    (void)model->journal().records(); // the first read is done, its entries not yet handed over

    // A put back before they arrive finds its entry, and the journal it reads then stands: the
    // first read's older entries, arriving later, are dropped.
    model->putBackEntry(ids[0]);
    EXPECT_EQ(model->putBackMessage(), "Put back: a.bin");
    EXPECT_FALSE(model->journalLoading());
    // The two moved items and the put back just made.
    ASSERT_EQ(model->journalEntries().size(), 3u);
    EXPECT_EQ(model->journalEntries().back().result, JournalEntry::Result::restored);
    // Gives the first read time to deliver its two older entries. Had they been taken, the count
    // would fall back to two and "journalEntries" would have been sent a second time.
    settle(0.2);
    EXPECT_EQ(model->journalEntries().size(), 3u);
    EXPECT_EQ(model->restorableIDs(), std::set<std::string>{ids[1]});
    EXPECT_EQ(std::count(events->begin(), events->end(), "journalEntries"), 1);
    EXPECT_EQ(std::count(events->begin(), events->end(), "journalLoading"), 1);

    // Without a put back, the entries arrive on their own.
    model.reset();
    makeModel([](AppEnvironment& environment) { environment.quickJournalBytes = 0; }, false);
    EXPECT_TRUE(model->journalLoading());
    ASSERT_TRUE(waitUntil([&] { return !model->journalLoading(); }));
    EXPECT_EQ(model->journalEntries().size(), 3u);
    EXPECT_EQ(model->restorableIDs(), std::set<std::string>{ids[1]});
}

// The whole road on the real freedesktop Trash of a temporary home: scan, the item from the
// tree, the session, trash-list's view of the Trash, the journal and the tree; then put back.
TEST(TrashEndToEnd, AnItemGoesToTheHomeTrashAndComesBack)
{
    // Stands outside the fixture so that the plain live trash and restore are used, with no gate
    // or scripted failure between the model and the file system.
    FakeEnvironment fake;
    const std::string file = fake.home.writeFile("Projects/Old/report.pdf", std::string(20'000, 'r'));
    AppEnvironment environment = fake.make();
    environment.core.scan = CoreServices::live().scan;
    environment.core.trash = std::make_shared<OrletCore::LiveTrash>();
    environment.core.restore = std::make_shared<OrletCore::LiveRestore>();
    AppModel model(std::move(environment));

    model.startScan(fake.home / "Projects");
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == AppModel::ScanState::done; }));
    const auto index = model.tree()->indexOfPath(file, OrletCore::PathCanonicalizer::shared());
    ASSERT_TRUE(index);
    const auto item = DeletionItem::fromTree(*model.tree(), *index, OrletCore::DeletionModule::map, model.policy());
    ASSERT_TRUE(item && item->isSelectable()) << (item ? item->blockedReason.value_or("") : "gone");
    const std::int64_t version = model.treeVersion();

    OrletTest::waitForTheNextSecond();
    model.requestTrash({*item});
    model.confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return model.lastReport().has_value(); }));
    ASSERT_EQ(model.lastReport()->moved.size(), 1u) << ::testing::PrintToString(model.lastReport()->skipped);
    EXPECT_FALSE(fs::exists(file));
    const auto trashFolder = OrletCore::platform::TrashFolder::ofHome(fake.home.path());
    EXPECT_TRUE(fs::exists(trashFolder.files + "/report.pdf"));

    const OrletTest::ProgramRun listed = OrletTest::runProgram({"trash-list"});
    // A status of -1 is taken to mean that the program could not be run. The skip leaves the test
    // here, so the journal and put back checks below run only where trash-list is present.
    if (listed.status == -1) GTEST_SKIP() << "trash-list (Debian package trash-cli) is not available";
    // The space before and the line break after pin down the whole path, so a longer path that
    // merely contains this one does not match.
    EXPECT_THAT(listed.out, HasSubstr(" " + file + "\n"));

    ASSERT_EQ(model.journalEntries().size(), 1u);
    const JournalEntry& entry = model.journalEntries()[0];
    EXPECT_EQ(entry.result, JournalEntry::Result::trashed);
    EXPECT_EQ(entry.originalPath, file);
    EXPECT_EQ(entry.sessionID, model.lastReport()->sessionID);
    EXPECT_FALSE(model.tree()->indexOfPath(file, OrletCore::PathCanonicalizer::shared()));
    EXPECT_EQ(model.treeVersion(), version + 1);

    model.putBackEntry(entry.id);
    EXPECT_EQ(model.putBackMessage(), "Put back: report.pdf");
    // The whole content is compared, so an empty or shortened file under the right name would not
    // pass.
    EXPECT_EQ(OrletTest::readFile(file), std::string(20'000, 'r'));
    EXPECT_FALSE(fs::exists(trashFolder.files + "/report.pdf"));
    EXPECT_TRUE(model.restorableIDs().empty());
}

} // namespace
} // namespace VeltraneOrlet
