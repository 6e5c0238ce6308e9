/*
 * Checks what the model does outside a scan's own course: its start-up calls, volume and Trash
 * readings, disk access, the scan asked for at launch, its signals and its calls to the desktop.
 * Most tests take an environment from FakeEnvironment, replace the services they care about, hand
 * it to a model and then compare the model's values with the fake's log. Readings made on other
 * threads come back later, so tests wait for an expected value, or let some time pass where
 * nothing may change. AppModelTestAccess reaches the private properties and supplies the table
 * that the notification test runs through.
 */
#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace VeltraneOrlet {

// Assigns the model's private properties, to show each one's notification rule.
struct AppModelTestAccess {
    // One property's rule: its signal, a way to assign the value it calls the same, a way to
    // assign a different one, and whether an equal value still signals.
    struct Row {
        const char* name;
        void (AppModel::*signal)();
        std::function<void(AppModel&)> assignSame, assignOther;
        bool sameNotifies;
    };

    // Takes a pointer to the member, so one helper serves properties of different types. The
    // property's own set is given the model as well, and the value goes through it rather than
    // straight into storage, so the notification rule under test is applied.
    template <typename Property, typename Value>
    static void set(AppModel& model, Property AppModel::*member, Value value)
    {
        (model.*member).set(model, std::move(value));
    }

    // Forwards to the model's private method, so a test outside this struct can reach it.
    static void bumpTreeVersion(AppModel& model) { model.bumpTreeVersion(); }

    static std::vector<Row> rows()
    {
        using M = AppModel;
        // Built once and captured by the rows below, so that assigning "the same" tree or handle
        // twice passes the identical pointer and not an equal copy.
        const auto tree = std::make_shared<const OrletCore::FileTree>(OrletTest::makeTree("/r", {}));
        const auto handle = std::make_shared<OrletCore::ScanCancellation>();
        const OrletCore::ScanProgress snapshot{3, 4096, 0, 0.5, {{"a", 4096, true}}};
        const M::ConfirmRequest request{"ID", {}};
        // The columns are name, signal, same value, other value, and whether the same value
        // notifies. Tree, the three cancellation handles, confirmRequest, emptyFolderFinder,
        // uninstallPlan and lowDiskAlert signal on every assignment; the rest stay quiet when
        // nothing changes. Some "same" entries assign a fixed value such as false instead of the
        // current one, which works because the test assigns it once before it starts counting. A
        // new property needs a row here to have its rule checked.
        return {
            {"screen", &M::screenChanged, [](M& m) { m.setScreen(m.screen()); }, [](M& m) { m.setScreen(Screen::map); }, false},
            {"volume", &M::volumeChanged, [](M& m) { set(m, &M::volume_, m.volume()); },
             [](M& m) { set(m, &M::volume_, std::optional<OrletCore::VolumeInfo>()); }, false},
            {"trashBytes", &M::trashBytesChanged, [](M& m) { set(m, &M::trashBytes_, m.trashBytes()); },
             [](M& m) { set(m, &M::trashBytes_, std::optional<std::uint64_t>(1)); }, false},
            {"fullDiskAccess", &M::fullDiskAccessChanged, [](M& m) { set(m, &M::fullDiskAccess_, m.fullDiskAccess()); },
             [](M& m) { set(m, &M::fullDiskAccess_, std::optional<bool>(false)); }, false},
            {"scanState", &M::scanStateChanged, [](M& m) { set(m, &M::scanState_, m.scanState()); },
             [](M& m) { set(m, &M::scanState_, M::ScanState::done); }, false},
            {"scanRoot", &M::scanRootChanged, [](M& m) { set(m, &M::scanRoot_, m.scanRoot()); },
             [](M& m) { set(m, &M::scanRoot_, std::string("/x")); }, false},
            {"progress", &M::progressChanged, [snapshot](M& m) { set(m, &M::progress_, std::optional(snapshot)); },
             [](M& m) { set(m, &M::progress_, std::optional<OrletCore::ScanProgress>()); }, false},
            {"tree", &M::treeChanged, [tree](M& m) { set(m, &M::tree_, tree); },
             [](M& m) { set(m, &M::tree_, std::shared_ptr<const OrletCore::FileTree>()); }, true},
            {"coverage", &M::coverageChanged, [](M& m) { set(m, &M::coverage_, m.coverage()); },
             [](M& m) { set(m, &M::coverage_, std::optional(OrletCore::Coverage(1, 2, 3, 4, 5))); }, false},
            {"treeVersion", &M::treeVersionChanged, [](M& m) { set(m, &M::treeVersion_, m.treeVersion()); },
             [](M& m) { m.bumpTreeVersion(); }, false},
            {"cancellation", &M::cancellationChanged, [handle](M& m) { set(m, &M::cancellation_, handle); },
             [](M& m) { set(m, &M::cancellation_, std::shared_ptr<OrletCore::ScanCancellation>()); }, true},
            {"confirmRequest", &M::confirmRequestChanged, [request](M& m) { m.setConfirmRequest(request); },
             [](M& m) { m.setConfirmRequest(std::nullopt); }, true},
            {"isDeleting", &M::isDeletingChanged, [](M& m) { set(m, &M::isDeleting_, m.isDeleting()); },
             [](M& m) { set(m, &M::isDeleting_, true); }, false},
            {"deletingTitle", &M::deletingTitleChanged, [](M& m) { set(m, &M::deletingTitle_, std::optional<std::string>("a")); },
             [](M& m) { set(m, &M::deletingTitle_, std::optional<std::string>("b")); }, false},
            {"lastReport", &M::lastReportChanged, [](M& m) { m.setLastReport(m.lastReport()); },
             [](M& m) { m.setLastReport(OrletCore::DeletionReport{}); }, false},
            {"journalEntries", &M::journalEntriesChanged, [](M& m) { set(m, &M::journalEntries_, m.journalEntries()); },
             [](M& m) { set(m, &M::journalEntries_, OrletCore::JournalRecords(std::vector<OrletCore::JournalEntry>(1))); }, false},
            {"putBackMessage", &M::putBackMessageChanged, [](M& m) { m.setPutBackMessage(m.putBackMessage()); },
             [](M& m) { m.setPutBackMessage("Put back 1 item"); }, false},
            {"deletionCancellation", &M::deletionCancellationChanged,
             [handle](M& m) { set(m, &M::deletionCancellation_, handle); },
             [](M& m) { set(m, &M::deletionCancellation_, std::shared_ptr<OrletCore::ScanCancellation>()); }, true},
            {"largeOldQuery", &M::largeOldQueryChanged, [](M& m) { m.setLargeOldQuery(m.largeOldQuery()); },
             [](M& m) {
                 // Differs from the model's initial query by naming a file kind, where that one
                 // has none.
                 OrletCore::LargeOldQuery query;
                 query.kinds = {OrletCore::FileKind::video};
                 m.setLargeOldQuery(query);
             },
             false},
            {"largeOldRows", &M::largeOldRowsChanged, [](M& m) { set(m, &M::largeOldRows_, m.largeOldRows()); },
             [](M& m) { set(m, &M::largeOldRows_, std::vector<OrletCore::LargeOldQuery::Row>(1)); }, false},
            {"largeOldRunning", &M::largeOldRunningChanged, [](M& m) { set(m, &M::largeOldRunning_, false); },
             [](M& m) { set(m, &M::largeOldRunning_, true); }, false},
            {"largeOldVersion", &M::largeOldVersionChanged, [](M& m) { set(m, &M::largeOldVersion_, std::int64_t{-1}); },
             [](M& m) { set(m, &M::largeOldVersion_, std::int64_t{3}); }, false},
            {"duplicateMinimumBytes", &M::duplicateMinimumBytesChanged,
             [](M& m) { m.setDuplicateMinimumBytes(m.duplicateMinimumBytes()); },
             [](M& m) { m.setDuplicateMinimumBytes(10'000'000); }, false},
            {"duplicateGroups", &M::duplicateGroupsChanged, [](M& m) { set(m, &M::duplicateGroups_, m.duplicateGroups()); },
             [](M& m) { set(m, &M::duplicateGroups_, std::vector<OrletCore::DuplicateGroup>(1)); }, false},
            {"duplicateProgress", &M::duplicateProgressChanged,
             [](M& m) { set(m, &M::duplicateProgress_, std::optional(OrletCore::DuplicateProgress{1, 2, 3})); },
             [](M& m) { set(m, &M::duplicateProgress_, std::optional<OrletCore::DuplicateProgress>()); }, false},
            {"duplicatesRunning", &M::duplicatesRunningChanged, [](M& m) { set(m, &M::duplicatesRunning_, false); },
             [](M& m) { set(m, &M::duplicatesRunning_, true); }, false},
            {"duplicatesSearched", &M::duplicatesSearchedChanged, [](M& m) { set(m, &M::duplicatesSearched_, false); },
             [](M& m) { set(m, &M::duplicatesSearched_, true); }, false},
            {"duplicatesStopped", &M::duplicatesStoppedChanged, [](M& m) { set(m, &M::duplicatesStopped_, false); },
             [](M& m) { set(m, &M::duplicatesStopped_, true); }, false},
            {"duplicateCancellation", &M::duplicateCancellationChanged,
             [handle](M& m) { set(m, &M::duplicateCancellation_, handle); },
             [](M& m) { set(m, &M::duplicateCancellation_, std::shared_ptr<OrletCore::ScanCancellation>()); }, true},
            {"emptyFolderFinder", &M::emptyFolderFinderChanged,
             [](M& m) { m.setEmptyFolderFinder(m.emptyFolderFinder()); },
             [](M& m) {
                 OrletCore::EmptyFolderFinder finder;
                 // The model starts with a minimum age, so having none makes this a different
                 // value.
                 finder.minimumAge = std::nullopt;
                 m.setEmptyFolderFinder(finder);
             },
             true},
            {"emptyFolderRows", &M::emptyFolderRowsChanged, [](M& m) { set(m, &M::emptyFolderRows_, m.emptyFolderRows()); },
             [](M& m) { set(m, &M::emptyFolderRows_, std::vector<OrletCore::EmptyFolderFinder::Row>(1)); }, false},
            {"brokenShortcutRows", &M::brokenShortcutRowsChanged,
             [](M& m) { set(m, &M::brokenShortcutRows_, m.brokenShortcutRows()); },
             [](M& m) { set(m, &M::brokenShortcutRows_, std::vector<OrletCore::BrokenShortcutFinder::Row>(1)); }, false},
            {"tidyRunning", &M::tidyRunningChanged, [](M& m) { set(m, &M::tidyRunning_, false); },
             [](M& m) { set(m, &M::tidyRunning_, true); }, false},
            {"tidyVersion", &M::tidyVersionChanged, [](M& m) { set(m, &M::tidyVersion_, std::int64_t{-1}); },
             [](M& m) { set(m, &M::tidyVersion_, std::int64_t{0}); }, false},
            {"apps", &M::appsChanged, [](M& m) { set(m, &M::apps_, m.apps()); },
             [](M& m) { set(m, &M::apps_, std::vector<OrletCore::InstalledApp>(2)); }, false},
            {"appsLoading", &M::appsLoadingChanged, [](M& m) { set(m, &M::appsLoading_, false); },
             [](M& m) { set(m, &M::appsLoading_, true); }, false},
            {"uninstallPlan", &M::uninstallPlanChanged,
             [](M& m) { set(m, &M::uninstallPlan_, std::optional(OrletCore::UninstallPlan{})); },
             [](M& m) { set(m, &M::uninstallPlan_, std::optional<OrletCore::UninstallPlan>()); }, true},
            {"uninstallLoading", &M::uninstallLoadingChanged, [](M& m) { set(m, &M::uninstallLoading_, false); },
             [](M& m) { set(m, &M::uninstallLoading_, true); }, false},
            {"lowDisk", &M::lowDiskChanged, [](M& m) { set(m, &M::lowDisk_, m.lowDisk()); },
             [](M& m) { set(m, &M::lowDisk_, OrletCore::LowDiskSettings{true, 5}); }, false},
            {"lowDiskAlert", &M::lowDiskAlertChanged, [](M& m) { set(m, &M::lowDiskAlert_, OrletCore::LowDiskAlert()); },
             [](M& m) { set(m, &M::lowDiskAlert_, OrletCore::LowDiskAlert()); }, true},
        };
    }
};

} // namespace VeltraneOrlet

namespace {
using VeltraneOrlet::AppModel;
using VeltraneOrlet::LaunchOptions;
using VeltraneOrlet::Screen;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::settle;
using VeltraneOrletTest::waitUntil;

// Options for a scan that the model starts by itself once the delay has passed, in the same
// seconds that settle takes.
LaunchOptions scanOptions(std::string path, double delay)
{
    LaunchOptions options;
    options.scanPath = std::move(path);
    options.scanDelay = delay;
    return options;
}

// Counts the scans of all models built from this fake, since they share one log; a test with
// several models has to expect the sum.
std::size_t scans(const FakeEnvironment& fake)
{
    std::lock_guard guard(fake.log->lock);
    return fake.log->scannedRoots.size();
}

// Pins the order of the start-up calls: policy and session are made before the volume and the disk
// access are looked at.
TEST(AppModel, StartUpBuildsServicesThenReadsTheDisk)
{
    FakeEnvironment fake;
    // Written to the journal file before the model exists, so finding it later shows that start-up
    // loads earlier records.
    OrletCore::JournalEntry entry;
    entry.id = OrletCore::platform::randomUuid();
    entry.sessionID = "S";
    entry.title = "old.iso";
    entry.originalPath = fake.home / "old.iso";
    entry.trashPath = fake.home.dataHome() + "/Trash/files/old.iso";
    {
        // The store lives in a block of its own and is gone before the model opens the same
        // journal. The environment made here serves only to learn the path.
        OrletCore::JournalStore store(fake.make().journalPath);
        // append returns an error when it fails, so a false result means the entry was written.
        ASSERT_FALSE(store.append(entry));
    }

    AppModel model(fake.make());
    const std::string home = fake.home.path();
    const std::vector<std::string> expected = {"makePolicy", "makeSession", "readVolume /System/Volumes/Data",
                                               "fullDiskAccess " + home};
    const auto calls = fake.log->snapshot();
    ASSERT_GE(calls.size(), expected.size());
    std::vector<std::string> mainThreadCalls;
    // Measuring happens on another thread and can be logged at any point, so it is left out before
    // the order is compared.
    for (const auto& call : calls)
        if (!call.starts_with("measure")) mainThreadCalls.push_back(call);
    EXPECT_EQ(mainThreadCalls, expected);

    EXPECT_EQ(model.home(), home);
    EXPECT_EQ(model.journal().url(), fake.home.dataHome() + "/Veltrane Orlet/journal.jsonl");
    EXPECT_EQ(model.screen(), Screen::overview);
    EXPECT_EQ(model.volume(), FakeEnvironment::volume());
    EXPECT_EQ(model.fullDiskAccess(), true);
    EXPECT_EQ(model.scanState(), AppModel::ScanState::idle);
    EXPECT_EQ(model.scanRoot(), "/System/Volumes/Data");
    // Still 0, because start-up neither clears nor sets a tree; the first startScan makes it 1.
    EXPECT_EQ(model.treeVersion(), 0);
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.duplicateMinimumBytes(), 1'000'000u);
    EXPECT_EQ(model.largeOldQuery(), (OrletCore::LargeOldQuery{100'000'000, 31'536'000.0, {}}));
    EXPECT_EQ(model.emptyFolderFinder().minimumAge, 2'592'000.0);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(model.journalEntries().size(), 1u);
    EXPECT_EQ(model.journalEntries()[0].title, "old.iso");

    // The Trash is measured on its own thread with two workers; the figure arrives later.
    ASSERT_TRUE(waitUntil([&] { return model.trashBytes().has_value(); }));
    EXPECT_EQ(model.trashBytes(), FakeEnvironment::trashBytes);
    std::lock_guard guard(fake.log->lock);
    EXPECT_EQ(fake.log->measureThreads, std::vector<std::string>{"orlet.trash-size"});
    EXPECT_EQ(fake.log->measureWorkers, std::vector<std::int64_t>{2});
    // The measuring thread may log before or after the main thread's last call.
    const std::vector<std::string>& logged = fake.log->calls;
    // Counts the call instead of checking its position in the log.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "measure " + fake.home.dataHome() + "/Trash"), 1);
}

// A saved preference is taken whole or not at all: if it is absent, not JSON or lacks a field,
// both settings fall back to off and 10'000'000'000.
TEST(AppModel, LowDiskSettingsComeFromThePreference)
{
    struct Case {
        // Empty means that the key is not stored at all, which differs from text that cannot be
        // parsed.
        std::optional<std::string> saved;
        OrletCore::LowDiskSettings expected;
    };
    const Case cases[] = {
        {std::nullopt, {false, 10'000'000'000}},
        {R"({"enabled":true,"threshold":5000000000})", {true, 5'000'000'000}},
        {R"({"enabled":true})", {false, 10'000'000'000}}, // both fields are required
        {"not json", {false, 10'000'000'000}},
    };
    for (const auto& c : cases) {
        FakeEnvironment fake;
        // Stored before the model is built, because the settings are checked straight after
        // construction.
        if (c.saved) (*fake.preferences)[AppModel::lowDiskKey] = *c.saved;
        AppModel model(fake.make());
        EXPECT_EQ(model.lowDisk(), c.expected) << c.saved.value_or("(absent)");
    }
}

// The screen is compared right after construction, with no waiting, so a model that opened on the
// overview and switched later would fail.
TEST(AppModel, OpenSelectsTheScreenFromTheFirstFrame)
{
    FakeEnvironment fake;
    for (const Screen screen : VeltraneOrlet::allScreens) {
        LaunchOptions options;
        options.openScreen = screen;
        AppModel model(fake.make(options));
        EXPECT_EQ(model.screen(), screen);
    }
}

// A Trash that cannot be read must not show up as 0 bytes, and must not take the volume's figures
// with it.
TEST(AppModel, UnreadableTrashLeavesItsFigureNoneAndTheVolumeRead)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    environment.core.isReadable = [](const std::string&) { return false; };
    AppModel model(std::move(environment));
    // Leaves time for a measurement that should not have been started to show itself.
    settle(0.2);
    EXPECT_EQ(model.trashBytes(), std::nullopt);
    EXPECT_EQ(model.volume(), FakeEnvironment::volume());
    std::lock_guard guard(fake.log->lock);
    // No measuring thread ran at all, so the readability check comes before the measurement and
    // does not just discard its result.
    EXPECT_TRUE(fake.log->measureThreads.empty());
}

// The Trash's figure is 0 B only where nothing is: a folder, a file, even an empty folder is there.
TEST(AppModel, LiveServicesTellAMissingPathFromOneThatIsThere)
{
    OrletTest::TempDir folder;
    folder.makeFolder("Trash");
    folder.writeFile("file");
    const auto isMissing = VeltraneOrlet::CoreServices::live().isMissing;
    EXPECT_TRUE(isMissing(folder / "never-made"));
    // The parent here is a regular file, so the lookup fails in another way than for a name that
    // was never made; both count as missing.
    EXPECT_TRUE(isMissing(folder / "file/below-a-file"));
    EXPECT_FALSE(isMissing(folder / "Trash"));
    EXPECT_FALSE(isMissing(folder / "file"));
}

// A failed reading leaves the figure empty rather than zero, and the model is still constructed.
TEST(AppModel, UnreadableVolumeIsNone)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    environment.core.readVolume = [](const std::string&) { return std::optional<OrletCore::VolumeInfo>(); };
    AppModel model(std::move(environment));
    EXPECT_EQ(model.volume(), std::nullopt);
}

// Two measurements in flight: the newer request's figure stands, whichever finishes last.
TEST(AppModel, NewestTrashMeasurementWins)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    // Holds the first measurement back until the test lets it go, and counts the calls so that
    // each can return a figure of its own.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        int calls = 0;
        bool releaseFirst = false;
    };
    auto gate = std::make_shared<Gate>();
    environment.core.measure = [gate](const std::string&, std::int64_t) {
        std::unique_lock lock(gate->lock);
        const int call = ++gate->calls;
        // Waiting on the condition gives up the lock, so the second call can enter and finish
        // while the first is still held.
        if (call == 1) gate->changed.wait(lock, [&] { return gate->releaseFirst; });
        // The first request answers 111 and the second 222, so the figure in the model tells which
        // request it came from.
        return OrletCore::TreeScanner::Measurement{call == 1 ? 111u : 222u};
    };
    AppModel model(std::move(environment));
    // The second request may be made only after the first has taken number 1; otherwise the
    // numbers, and with them the figures, could be swapped.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(gate->lock);
        return gate->calls == 1; // the first request is in flight
    }));
    // Asks for the Trash's size again while the first measurement is still held.
    model.refreshVolume();
    ASSERT_TRUE(waitUntil([&] { return model.trashBytes() == 222u; }));
    {
        std::lock_guard lock(gate->lock);
        // Set under the lock, so the held thread cannot check the flag, miss the change and then
        // sleep through the notification.
        gate->releaseFirst = true;
    }
    gate->changed.notify_all();
    // Gives the late 111 time to come back; the model has to keep 222.
    settle(0.2);
    EXPECT_EQ(model.trashBytes(), 222u);
}

// A disk whose free space the test changes; a reading on the re-reading thread may be held, with
// the figure it took when it began.
struct ChangingDisk {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t free = 400'000;
    std::vector<std::string> threads; // the thread of each reading
    // Holds back only readings on the "orlet.volume" thread.
    bool holdRereads = false;

    // The returned function keeps its own share of the disk, so a reading still under way on
    // another thread cannot outlive it.
    std::function<std::optional<OrletCore::VolumeInfo>(const std::string&)> reader(const std::shared_ptr<ChangingDisk>& self)
    {
        return [self](const std::string&) {
            std::unique_lock guard(self->lock);
            const std::string& thread = OrletCore::platform::currentThreadName();
            self->threads.push_back(thread);
            // Taken before the wait, so a held reading returns what was true when it began: if
            // 300'000 was free then, it reports that even when the disk says 200'000 by the time
            // it is released.
            const std::uint64_t free = self->free;
            // The main thread must pass here without waiting, since it is the one that later calls
            // release.
            if (thread == "orlet.volume") self->changed.wait(guard, [&] { return !self->holdRereads; });
            // Used space follows from the free figure: 300'000 free of 1'000'000 gives 700'000
            // used.
            return std::optional<OrletCore::VolumeInfo>({1'000'000, free, 1'000'000 - free, free});
        };
    }
    void set(std::uint64_t bytes)
    {
        std::lock_guard guard(lock);
        free = bytes;
    }
    // Includes the reading made at start-up, so a fresh model already accounts for one. A held
    // reading is counted as soon as it begins.
    std::size_t readings()
    {
        std::lock_guard guard(lock);
        return threads.size();
    }
    // Changes the flag under the lock and notifies after letting it go, so the woken thread can
    // take the lock at once.
    void release()
    {
        {
            std::lock_guard guard(lock);
            holdRereads = false;
        }
        changed.notify_all();
    }
};

// Reading the volume again happens on a thread of its own, not within the wait after the last
// reading, and once at a time.
TEST(AppModel, TheVolumeIsReadAgainOffTheMainThreadAtMostEveryFewSeconds)
{
    // With a wait of 3600 the start-up reading is still too recent and both requests are ignored;
    // with 0 a reading is allowed at once, and just the rule of one at a time is left to hold the
    // second request back.
    for (const double wait : {3600.0, 0.0}) {
        FakeEnvironment fake;
        auto disk = std::make_shared<ChangingDisk>();
        auto environment = fake.make();
        environment.core.readVolume = disk->reader(disk);
        environment.timing.volumeReread = wait;
        AppModel model(std::move(environment));
        ASSERT_EQ(disk->readings(), 1u) << "start-up reads it";
        disk->set(300'000);
        model.rereadVolume();
        // Asked again before the first re-reading can have been handed back to the model.
        model.rereadVolume();
        if (wait > 0) {
            settle(0.1);
            EXPECT_EQ(disk->readings(), 1u) << "read a moment ago";
            EXPECT_EQ(model.volume()->free, 400'000u);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return model.volume()->free == 300'000; }));
        settle(0.05);
        std::lock_guard guard(disk->lock);
        // One at start-up and one for the two requests together.
        EXPECT_EQ(disk->threads.size(), 2u) << "one reading on its way at a time";
        EXPECT_EQ(disk->threads.back(), "orlet.volume");
    }
}

// A reading taken on the main thread while a re-reading is on its way is the newer one: the older
// figure that arrives after it is dropped.
TEST(AppModel, AReReadingOvertakenByANewerReadingIsDropped)
{
    FakeEnvironment fake;
    auto disk = std::make_shared<ChangingDisk>();
    auto environment = fake.make();
    environment.core.readVolume = disk->reader(disk);
    environment.timing.volumeReread = 0;
    AppModel model(std::move(environment));
    // Set after construction, so the start-up reading is already done and only the re-reading
    // below is held.
    disk->holdRereads = true;
    disk->set(300'000);
    model.rereadVolume();
    // Waits until the re-reading has taken its 300'000; if the disk changed earlier, the held
    // reading would carry the new figure and nothing would be out of date.
    ASSERT_TRUE(waitUntil([&] { return disk->readings() == 2; }));
    disk->set(200'000);
    model.refreshVolume(); // after a move to the Trash, say
    // Checked without waiting, because refreshVolume reads the volume on the calling thread.
    EXPECT_EQ(model.volume()->free, 200'000u);
    disk->release();
    // The held reading now returns with 300'000, which is older than the 200'000 already shown.
    settle(0.2);
    EXPECT_EQ(model.volume()->free, 200'000u);

    // Once it has come back, the next re-reading starts.
    disk->set(100'000);
    // A dropped reading has to end the "on its way" state too, or this request would be ignored
    // for good.
    model.rereadVolume();
    ASSERT_TRUE(waitUntil([&] { return model.volume()->free == 100'000; }));
}

// A result that comes back after the model is gone is dropped.
TEST(AppModel, ResultsForAModelThatIsGoneAreDropped)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    // Shared, so the test can release the measurement after the model has been destroyed.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto started = std::make_shared<std::atomic<bool>>(false);
    environment.core.measure = [released, started](const std::string&, std::int64_t) {
        *started = true;
        // Blocks the measuring thread until the promise is fulfilled further down.
        released.wait();
        return OrletCore::TreeScanner::Measurement{1};
    };
    auto model = std::make_unique<AppModel>(std::move(environment));
    // The Trash's measurement is under way when the model goes, or nothing would come back late.
    EXPECT_TRUE(waitUntil([&] { return started->load(); }, 5));
    // The measurement is still blocked here, so destroying the model must not wait for it: the
    // release comes only afterwards, and a waiting destructor would never return.
    model.reset();
    release->set_value();
    // Leaves the late result time to come back. There is no value to compare; a result that
    // touched the destroyed model would show as a crash or a sanitizer report.
    settle(0.2);
}

// An empty answer means that access could not be determined. The model treats it as granted, so
// the user is not held up by a check that gave no result.
TEST(AppModel, AccessThatCannotBeToldCountsAsGranted)
{
    FakeEnvironment fake;
    *fake.access = std::nullopt;
    AppModel model(fake.make());
    EXPECT_EQ(model.fullDiskAccess(), true);
}

// Two conditions have to be met: access must be there, and the delay must pass after it has been
// found. Further refreshes in between must not schedule a second scan.
TEST(AppModel, LaunchScanWaitsForAccessAndStartsOnce)
{
    FakeEnvironment fake;
    *fake.access = false;
    AppModel model(fake.make(scanOptions("/System/Volumes/Data", 0.05)));
    EXPECT_EQ(model.fullDiskAccess(), false);
    // Three times the delay, so a scan that ignored the missing access would have started by now.
    settle(0.15);
    EXPECT_EQ(scans(fake), 0u);

    QSignalSpy accessChanged(&model, &AppModel::fullDiskAccessChanged);
    model.refreshFullDiskAccess(); // still missing: nothing
    EXPECT_EQ(accessChanged.count(), 0);

    *fake.access = true;
    model.refreshFullDiskAccess();
    EXPECT_EQ(accessChanged.count(), 1);
    EXPECT_EQ(scans(fake), 0u) << "the scan waits for its delay";
    // Access is already known and the scan already scheduled, so these two calls have to change
    // nothing.
    model.refreshFullDiskAccess();
    model.refreshFullDiskAccess();
    ASSERT_TRUE(waitUntil([&] { return scans(fake) > 0; }));
    // Once the first scan is seen, waits well past another delay, so that a second one from the
    // extra refreshes would be counted.
    settle(0.15);
    EXPECT_EQ(scans(fake), 1u);
    EXPECT_EQ(fake.log->scannedRoots[0], "/System/Volumes/Data");
    EXPECT_EQ(model.scanState(), AppModel::ScanState::scanning);
}

// The three blocks share one fake, so the log carries on from one model to the next: one scan
// after the first, two after the second and still two after the third.
TEST(AppModel, LaunchScanIsScheduledFromStartUpAndYieldsToARunningScan)
{
    FakeEnvironment fake;
    {
        AppModel model(fake.make(scanOptions("/data", 0)));
        // Even with a delay of 0 the start waits for the event loop, so a caller can finish
        // setting up the model first.
        EXPECT_EQ(scans(fake), 0u) << "scheduled, not started inside the initialiser";
        ASSERT_TRUE(waitUntil([&] { return scans(fake) == 1; }));
        EXPECT_EQ(model.scanRoot(), "/data");
    }
    {
        AppModel model(fake.make(scanOptions("/data", 0.1)));
        // Holds the place when the launch scan's delay of 0.1 ends, so that one is given up rather
        // than replacing the running scan.
        model.startScan("/other"); // running when the delay ends
        settle(0.3);
        std::lock_guard guard(fake.log->lock);
        // "/data" comes from the first model. A second "/data" would mean that the launch scan had
        // started in spite of "/other".
        EXPECT_EQ(fake.log->scannedRoots, (std::vector<std::string>{"/data", "/other"}));
    }
    {
        // A delay longer than any timer takes is clamped, not an error.
        AppModel model(fake.make(scanOptions("/late", 1e12)));
        settle(0.05);
        // The clamped delay has to stay long: had the huge number overflowed to zero or below,
        // "/late" would have started by now.
        EXPECT_EQ(scans(fake), 2u);
    }
}

// Guards each property's choice between signalling on change and signalling on every assignment,
// on which listeners rely.
TEST(AppModel, NotificationRulePerProperty)
{
    FakeEnvironment fake;
    AppModel model(fake.make());
    // Lets the start-up measurement of the Trash arrive first, since its signal would otherwise be
    // counted in the trashBytes row.
    settle(0.1);
    for (const auto& row : VeltraneOrlet::AppModelTestAccess::rows()) {
        // Assigned once before the spy exists, so the next assignment repeats a value already
        // held, whatever the property contained before.
        row.assignSame(model); // the value the row calls "same"
        QSignalSpy spy(&model, row.signal);
        row.assignSame(model);
        EXPECT_EQ(spy.count(), row.sameNotifies ? 1 : 0) << row.name << ": the same value again";
        row.assignOther(model);
        // The count is cumulative: a property that signals on equal values is at 2 by now, one
        // that does not is at 1.
        EXPECT_EQ(spy.count(), row.sameNotifies ? 2 : 1) << row.name << ": a different value";
    }

    QSignalSpy bumped(&model, &AppModel::treeVersionChanged);
    // Compared as a difference, because the rows above have already moved the version.
    const auto before = model.treeVersion();
    VeltraneOrlet::AppModelTestAccess::bumpTreeVersion(model);
    VeltraneOrlet::AppModelTestAccess::bumpTreeVersion(model);
    EXPECT_EQ(bumped.count(), 2) << "every bump of the tree version notifies";
    EXPECT_EQ(model.treeVersion(), before + 2);
}

// The About box's credits, and the Trash shown by its items' folder.
TEST(AppModel, DesktopCalls)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    // Declared before the model, because the desktop's functions write to them by reference.
    std::string shown, opened;
    environment.desktop.showAbout = [&](const std::string& credits) { shown = credits; };
    environment.desktop.openTrash = [&](const std::string& files) { opened = files; };
    AppModel model(std::move(environment));
    model.showAbout();
    EXPECT_EQ(shown, "Measure first. Change safely. Always reversible.");
    model.openTrash();
    // The Trash's "files" folder is passed on, not the Trash folder itself, which also holds other
    // data beside the items.
    EXPECT_EQ(opened, fake.home.dataHome() + "/Trash/files");
    EXPECT_EQ(model.glimmetURL(), std::nullopt);
}

// What the views ask of the desktop goes through the model, and a desktop that offers nothing is
// asked nothing: no reveal, no URL, no confirmation.
TEST(AppModel, TheViewsReachTheDesktopThroughTheModel)
{
    FakeEnvironment fake;
    // The two answers differ on purpose: true for the URL and false for the confirmation show that
    // the model passes on the desktop's reply rather than a constant.
    fake.desktop.log->opensURLs = true;
    fake.desktop.log->confirms = false;
    AppModel model(fake.make());
    model.reveal("/home/ann/a.txt");
    model.openURL("https://example.org/");
    EXPECT_TRUE(model.canOpenURL("https://example.org/"));
    EXPECT_FALSE(model.confirm({"Quit Mail?", "", "Quit", "Cancel"}));
    EXPECT_EQ(fake.desktop.log->of("reveal"), std::vector<std::string>{"/home/ann/a.txt"});
    EXPECT_EQ(fake.desktop.log->of("openURL"), std::vector<std::string>{"https://example.org/"});
    // The log holds just the question's title, so the button texts are not checked here.
    EXPECT_EQ(fake.desktop.log->of("confirm"), std::vector<std::string>{"Quit Mail?"});

    FakeEnvironment bare;
    VeltraneOrlet::AppEnvironment environment = bare.make();
    // Clears every desktop function at once, so the model has to see for itself that there is
    // nothing to call.
    environment.desktop = {};
    AppModel without(std::move(environment));
    without.reveal("/home/ann/a.txt");
    without.openURL("https://example.org/");
    // Without a desktop both questions are answered with no, so a step that needs a confirmation
    // does not go ahead unasked.
    EXPECT_FALSE(without.canOpenURL("https://example.org/"));
    EXPECT_FALSE(without.confirm({"Quit Mail?", "", "Quit", "Cancel"}));
}

} // namespace
