/*
 * Drives the model's scan life cycle through a fake scanner and checks the state, tree, figures,
 * coverage and signals that follow. ScanFixture builds the model, and the fake environment's log
 * keeps the root, cancellation handle, progress handler and completion of the scans it starts,
 * which the fixture looks up by starting order. A test starts a scan, reports or completes it by
 * that index, and then waits, because values reach the model later through its main-thread queue.
 * Two tests replace that queue with a held one to choose the order of delivery, and the last wraps
 * the live scanner and compares its tree with a direct scan.
 */
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/HeldQueue.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
using VeltraneOrlet::AppModel;
using VeltraneOrlet::LaunchOptions;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::settle;
using VeltraneOrletTest::waitUntil;
using State = AppModel::ScanState;

// Coverage is worked out for this exact text: the same path with a trailing slash gets none, as
// CoverageOnlyForTheDataVolume shows.
constexpr const char* dataVolume = "/System/Volumes/Data";

// The numbers follow from the entry count, so two snapshots are equal just when their counts are:
// snapshot(3) holds 3 entries, 12288 as its second figure and about 0.3 as its fourth.
OrletCore::ScanProgress snapshot(std::int64_t entries)
{
    return {entries, static_cast<std::uint64_t>(entries) * 4096, 0, 0.1 * static_cast<double>(entries), {}};
}

// The root's allocated total is the argument plus the 4096 of "b", so result(root, 8192) gives a
// tree of 12288. A true third argument marks the scan as cut short while still handing over a
// tree.
OrletCore::ScanResult result(const std::string& root, std::uint64_t bytes, bool cancelled = false)
{
    return {OrletTest::makeTree(root, {{"a/big", bytes}, {"b", 4096}}), cancelled, {}, std::nullopt, 0};
}

// A model over the fake scanner, which the test steps by hand: scan `n` is the n-th the model
// started.
struct ScanFixture {
    // Declared before the model, so it is destroyed after it.
    FakeEnvironment fake;
    std::unique_ptr<AppModel> model;

    ScanFixture() : ScanFixture([](VeltraneOrlet::AppEnvironment&) {}) {}
    // The hook changes the environment before the model takes it over, so replaced services
    // already answer the calls the model makes while it is being constructed.
    explicit ScanFixture(const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust)
    {
        auto environment = fake.make();
        adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
    }

    // The count is also the index the next scan will get: after one start it returns 1, and the
    // next scan is number 1.
    std::size_t started()
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scannedRoots.size();
    }
    // The checked at() makes an index with no scan behind it throw and fail the test, instead of
    // reading past the end.
    std::string root(std::size_t n)
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scannedRoots.at(n);
    }
    // Reads the handle that was passed to the scanner, not the model's own property, so it shows
    // what a running walk would see.
    bool cancelled(std::size_t n)
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scanCancellations.at(n)->isCancelled();
    }
    // Returns a copy, so the caller can run the handler after the lock is released, and can keep
    // it for a thread of its own.
    VeltraneOrlet::CoreServices::ScanProgressHandler progress(std::size_t n)
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scanProgress.at(n);
    }
    void report(std::size_t n, const OrletCore::ScanProgress& p) { progress(n)(p); }
    // Runs the completion on the calling thread. It is copied out of the log rather than moved, so
    // the same scan can be completed twice, and it is called after the inner block has released
    // the lock, so nothing it does happens under that lock.
    void complete(std::size_t n, OrletCore::ScanResult r)
    {
        VeltraneOrlet::CoreServices::ScanCompletion completion;
        {
            std::lock_guard guard(fake.log->lock);
            completion = fake.log->scanCompletions.at(n);
        }
        completion(std::move(r));
    }
};

// Each case makes three attempts: the chooser, a direct start, and the chooser again. With access
// the first one wins and the others are ignored; without it all three are refused.
TEST(AppModelScan, GuardsIgnoreAScanWhileOneRunsAndWithoutAccess)
{
    struct Case {
        const char* name;
        std::optional<bool> access;
        bool allowWithout;
        bool starts;
    };
    for (const Case& c : {Case{"access granted", true, false, true}, Case{"access missing", false, false, false},
                          Case{"access missing, allowed without it", false, true, true}}) {
        int chooserOpened = 0;
        ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) {
            environment.options.allowWithoutFullDiskAccess = c.allowWithout;
            // Copies the case's answer into the lambda, so the service does not depend on the loop
            // variable.
            environment.core.fullDiskAccess = [access = c.access](const std::string&) { return access; };
            environment.desktop.chooseFolder = [&](const std::string& message) -> std::optional<std::string> {
                ++chooserOpened;
                EXPECT_EQ(message, "Choose a folder to map.");
                return std::string("/picked");
            };
        });
        f.model->chooseFolderAndScan();
        EXPECT_EQ(chooserOpened, c.starts ? 1 : 0) << c.name << ": the chooser opens only when its choice can be scanned";
        EXPECT_EQ(f.started(), c.starts ? 1u : 0u) << c.name;
        // Where access is missing this shows that startScan refuses too, not just the chooser
        // path: the number of started scans stays 0.
        f.model->startScan(dataVolume);
        f.model->chooseFolderAndScan();
        EXPECT_EQ(chooserOpened, c.starts ? 1 : 0) << c.name << ": no chooser while a scan runs";
        EXPECT_EQ(f.started(), c.starts ? 1u : 0u) << c.name << ": a running scan is never replaced";
        // Without a started scan the lookup of root 0 would throw.
        if (c.starts) {
            EXPECT_EQ(f.root(0), "/picked");
        }
        EXPECT_EQ(f.model->scanState(), c.starts ? State::scanning : State::idle) << c.name;
    }

    // A cancelled chooser starts nothing.
    ScanFixture f([](VeltraneOrlet::AppEnvironment& environment) {
        environment.desktop.chooseFolder = [](const std::string&) { return std::optional<std::string>(); };
    });
    f.model->chooseFolderAndScan();
    EXPECT_EQ(f.started(), 0u);
    EXPECT_EQ(f.model->scanState(), State::idle);
}

// The tree version rises by one when a start clears the tree and by one when a result brings a new
// tree, so two full scans take it through 1, 2, 3 and 4.
TEST(AppModelScan, StateSequenceAndTreeVersion)
{
    ScanFixture f;
    AppModel& model = *f.model;
    std::vector<State> states;
    // The lambda runs directly inside the signal's emission, so it records the state at each
    // change and would also catch a short-lived one that a later check would miss.
    QObject::connect(&model, &AppModel::scanStateChanged, [&] { states.push_back(model.scanState()); });
    QSignalSpy treeChanged(&model, &AppModel::treeChanged);

    model.startScan("/home/ann");
    EXPECT_EQ(model.scanRoot(), "/home/ann");
    EXPECT_EQ(model.treeVersion(), 1);
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.progress(), std::nullopt);
    // The tree was already null before the start. The signal comes all the same, because assigning
    // the tree notifies even when the value is equal.
    EXPECT_EQ(treeChanged.count(), 1) << "clearing the tree tells the views";

    f.report(0, snapshot(3));
    // The report is handed back to the main thread, so the value is not there as soon as report
    // returns.
    ASSERT_TRUE(waitUntil([&] { return model.progress().has_value(); }));
    EXPECT_EQ(model.progress(), snapshot(3));

    f.complete(0, result("/home/ann", 8192));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    ASSERT_NE(model.tree(), nullptr);
    EXPECT_EQ(model.tree()->allocated(0), 8192u + 4096u);
    EXPECT_EQ(model.treeVersion(), 2);
    EXPECT_EQ(model.progress(), snapshot(3)) << "the last snapshot stays after the scan";

    // The next scan clears what the last one left and counts on.
    model.startScan("/home/ann");
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.progress(), std::nullopt);
    EXPECT_EQ(model.treeVersion(), 3);
    f.complete(1, result("/home/ann", 4096));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(model.treeVersion(), 4);
    // Progress, tree and version changes in between must not repeat or reorder the states.
    EXPECT_EQ(states, (std::vector<State>{State::scanning, State::done, State::scanning, State::done}));
}

// Cancelling is a request: the model raises the flag and stays in scanning until the scanner
// delivers its result, which carries the word that it was cancelled and the tree found so far.
TEST(AppModelScan, CancelledScanKeepsItsPartialTree)
{
    ScanFixture f;
    AppModel& model = *f.model;
    model.cancelScan(); // nothing to cancel: harmless
    model.startScan(dataVolume);
    EXPECT_FALSE(f.cancelled(0));
    model.cancelScan();
    EXPECT_TRUE(f.cancelled(0)) << "the scanner sees the flag";
    EXPECT_EQ(model.scanState(), State::scanning) << "nothing else changes at the click";

    // The final true is what turns the state to cancelled. The tree is kept and, as the root is
    // the data volume, coverage is computed from it as for a full scan.
    f.complete(0, result(dataVolume, 8192, true));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::cancelled; }));
    ASSERT_NE(model.tree(), nullptr);
    EXPECT_EQ(model.tree()->allocated(0), 8192u + 4096u);
    ASSERT_TRUE(model.coverage());
    EXPECT_EQ(*model.coverage(), OrletCore::Coverage(FakeEnvironment::volume().used, *model.tree()))
        << "coverage against the partial tree";
    // One step for the clearing at the start, one for the partial tree.
    EXPECT_EQ(model.treeVersion(), 2);
}

// Handlers of an old scan stay callable after a new one has started, so the model has to tell by
// scan, not by its current state, whether a value still counts.
TEST(AppModelScan, ValuesOfAReplacedScanAreDropped)
{
    ScanFixture f;
    AppModel& model = *f.model;
    model.startScan("/first");
    f.complete(0, result("/first", 4096, true));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::cancelled; }));
    model.startScan("/second");
    // cancelScan was never called here, and the first scan ended through the flag in its result,
    // so it is the second start that cancelled this handle.
    EXPECT_TRUE(f.cancelled(0)) << "the ended scan's handle is cancelled when it is replaced";
    // The spies are made after the second start, so the signals of its own clearing are not
    // counted.
    QSignalSpy progressChanged(&model, &AppModel::progressChanged);
    QSignalSpy treeChanged(&model, &AppModel::treeChanged);

    // The first scan's thread reports late, and its completion comes again.
    f.report(0, snapshot(7));
    f.complete(0, result("/first", 4096));
    // Something that must not happen cannot be waited for, so the test leaves time for a wrong
    // delivery to arrive.
    settle(0.4);
    EXPECT_EQ(progressChanged.count(), 0);
    EXPECT_EQ(treeChanged.count(), 0);
    EXPECT_EQ(model.progress(), std::nullopt);
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.scanState(), State::scanning);
    // Start, result and second start make 3; accepting the late tree would have made it 4.
    EXPECT_EQ(model.treeVersion(), 3);

    // The running scan's values still get through, so the silence above comes from the scan they
    // belonged to and not from a model that stopped listening.
    f.report(1, snapshot(2));
    ASSERT_TRUE(waitUntil([&] { return model.progress() == snapshot(2); }));
    f.complete(1, result("/second", 4096));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(model.scanRoot(), "/second");
}

// Coverage needs both the exact data volume root and a volume that could be read; the last three
// cases each take one of the two away.
TEST(AppModelScan, CoverageOnlyForTheDataVolume)
{
    struct Case {
        const char* root;
        bool volumeRead;
        bool covered;
    };
    for (const Case& c : {Case{dataVolume, true, true}, Case{"/System/Volumes/Data/", true, false},
                          Case{"/home/ann", true, false}, Case{dataVolume, false, false}}) {
        ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) {
            // The other cases keep the fake's own reading.
            if (!c.volumeRead)
                environment.core.readVolume = [](const std::string&) { return std::optional<OrletCore::VolumeInfo>(); };
        });
        f.model->startScan(c.root);
        f.complete(0, result(c.root, 8192));
        ASSERT_TRUE(waitUntil([&] { return f.model->scanState() == State::done; })) << c.root;
        EXPECT_EQ(f.model->coverage().has_value(), c.covered) << c.root << (c.volumeRead ? "" : " (volume unread)");
        if (c.covered) {
            EXPECT_EQ(f.model->coverage()->used, FakeEnvironment::volume().used);
            EXPECT_EQ(f.model->coverage()->measured, 8192u + 4096u);
        }
    }
}

// The disk grew while it was walked: the coverage compares the tree with the volume as it is when
// the scan ends, read again on the scan's thread, and the volume's figures follow; a whole-disk
// scan whose second reading fails keeps the first.
TEST(AppModelScan, CoverageReadsTheVolumeAgainWhenAWholeDiskScanEnds)
{
    // Shared between the test and the threads that read the volume, with the lock guarding both
    // the next answer and the list of thread names.
    struct Reading {
        std::mutex lock;
        // What the next reading returns; an empty value stands for a reading that fails.
        std::optional<OrletCore::VolumeInfo> volume = FakeEnvironment::volume();
        std::vector<std::string> threads;
    };
    const auto reading = std::make_shared<Reading>();
    ScanFixture f([reading](VeltraneOrlet::AppEnvironment& environment) {
        environment.core.readVolume = [reading](const std::string&) {
            std::lock_guard guard(reading->lock);
            reading->threads.push_back(OrletCore::platform::currentThreadName());
            return reading->volume;
        };
    });
    // Calls the completion on a thread with the name the live scanner's thread has, since the
    // volume is read again on whichever thread completes the scan. The join means that reading is
    // over when this returns, and keeps the captured references valid for the thread's whole life.
    const auto scanThreadCompletes = [&](std::size_t n, OrletCore::ScanResult r) {
        OrletCore::platform::NamedThread("orlet.scan", OrletCore::platform::NamedThread::defaultStack,
                                         [&] { f.complete(n, std::move(r)); })
            .join();
    };
    // 900'000 of it is used, which is the figure the coverage has to show instead of the one read
    // at start-up.
    const OrletCore::VolumeInfo grown{1'000'000, 100'000, 900'000, 100'000};
    AppModel& model = *f.model;

    model.startScan(dataVolume);
    {
        std::lock_guard guard(reading->lock);
        // Changed after the scan has started, so the grown figures can come only from a reading
        // made at its end.
        reading->volume = grown;
    }
    scanThreadCompletes(0, result(dataVolume, 8192));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(model.volume(), grown);
    ASSERT_TRUE(model.coverage());
    EXPECT_EQ(model.coverage()->used, 900'000u);
    {
        std::lock_guard guard(reading->lock);
        EXPECT_EQ(reading->threads.back(), "orlet.scan") << "never on the main thread";
        // From here on readings fail, and the second scan has to keep the figures the model
        // already holds.
        reading->volume = std::nullopt;
    }

    model.startScan(dataVolume);
    scanThreadCompletes(1, result(dataVolume, 4096));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(model.volume(), grown);
    ASSERT_TRUE(model.coverage());
    EXPECT_EQ(model.coverage()->used, 900'000u);

    // A folder's scan does not read the volume.
    const std::size_t readings = reading->threads.size();
    model.startScan("/home/ann");
    scanThreadCompletes(2, result("/home/ann", 4096));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(reading->threads.size(), readings);
}

// The walker may report thousands of times a second; the main thread hears of it at the scanner's
// pace, and the newest snapshot always gets through.
TEST(AppModelScan, ProgressIsCoalescedAndPaced)
{
    ScanFixture f;
    AppModel& model = *f.model;
    model.startScan("/busy");
    QSignalSpy progressChanged(&model, &AppModel::progressChanged);

    // The thread pauses 500 microseconds after every 20 reports, 1000 times in all, so the reports
    // are spread over at least half a second and do not form a single burst.
    constexpr std::int64_t reports = 20'000;
    std::atomic<bool> finished = false;
    QElapsedTimer timer;
    timer.start();
    // The handler is fetched before the thread begins, so the thread itself does not touch the
    // log.
    std::thread scanThread([&, handler = f.progress(0)] {
        for (std::int64_t i = 1; i <= reports; ++i) {
            handler(snapshot(i));
            if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }, 60));
    scanThread.join();
    const double seconds = static_cast<double>(timer.elapsed()) / 1000;
    // The last report may fall inside the pause between two deliveries; it still has to arrive
    // once that pause is over.
    ASSERT_TRUE(waitUntil([&] { return model.progress() == snapshot(reports); }));
    EXPECT_GE(progressChanged.count(), 2);
    // One delivery per interval, plus two for the ends of the run. With an interval of 0.1 s, for
    // example, a run of one second would allow 12 signals for 20'000 reports.
    EXPECT_LE(progressChanged.count(), seconds / OrletCore::TreeScanner::progressInterval + 2)
        << "over " << seconds << " s";

    // A snapshot reported just before the result is applied with it, before the tree.
    f.report(0, snapshot(reports + 1));
    std::optional<OrletCore::ScanProgress> progressWithTree;
    // Reads the progress at the moment the tree changes, which shows the order of the two and not
    // just their final values.
    QObject::connect(&model, &AppModel::treeChanged, [&] { progressWithTree = model.progress(); });
    f.complete(0, result("/busy", 4096));
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));
    EXPECT_EQ(progressWithTree, snapshot(reports + 1));
    const int delivered = progressChanged.count();
    settle(0.4);
    EXPECT_EQ(progressChanged.count(), delivered) << "nothing arrives after the result";
}

// Progress and result come back as separate hand-backs, whose order is not promised: the result
// applies the scan's newest figures itself, so progress that arrives after it changes nothing,
// and what arrives for a scan that a newer one replaced is dropped.
TEST(AppModelScan, ProgressThatArrivesAfterTheResultChangesNothing)
{
    // Declared before the fixture, so the queue outlives the model that posts to it.
    VeltraneOrletTest::HeldQueue held;
    ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) { environment.mainThread = held.queue(); });
    ASSERT_TRUE(held.waitFor(1));
    held.runAll(); // the start-up's Trash measurement
    AppModel& model = *f.model;
    model.startScan("/r");
    f.report(0, snapshot(3));
    f.report(0, snapshot(4)); // rides with the delivery already on its way
    f.complete(0, result("/r", 8192));
    // Position 0 holds the progress delivery and position 1 the result. The second report added no
    // entry, because a delivery picks up the newest figures when it runs.
    ASSERT_EQ(held.size(), 2u) << "one progress delivery, then the result";
    QSignalSpy progressChanged(&model, &AppModel::progressChanged);

    held.run(1); // the result first
    EXPECT_EQ(model.scanState(), State::done);
    EXPECT_EQ(model.progress(), snapshot(4)) << "the figures end where the scan ended";
    EXPECT_EQ(model.treeVersion(), 2);
    // The model went straight from no progress to snapshot(4); snapshot(3) was never shown.
    EXPECT_EQ(progressChanged.count(), 1);

    held.run(0); // the progress after it
    settle(0.4);
    EXPECT_EQ(model.progress(), snapshot(4));
    EXPECT_EQ(progressChanged.count(), 1) << "nothing newer was left to show";

    // The next scan's progress is held; the replaced scan's late values reach nothing.
    model.startScan("/r");
    f.report(1, snapshot(1));
    f.report(0, snapshot(9));
    f.complete(0, result("/r", 4096));
    // Position 0 is the new scan's progress, 1 the old scan's progress and 2 the old scan's
    // result. They are run from the back because a run entry leaves the queue and would shift the
    // later ones.
    ASSERT_EQ(held.size(), 3u);
    held.run(2);
    held.run(1);
    EXPECT_EQ(model.tree(), nullptr);
    EXPECT_EQ(model.scanState(), State::scanning);
    EXPECT_EQ(model.progress(), std::nullopt);
    // The delivery that belongs to the current scan still works after the two dropped ones.
    held.run(0);
    EXPECT_EQ(model.progress(), snapshot(1));
}

// A hand-back whose model has gone is dropped, in whatever order the queue lets it run.
TEST(AppModelScan, AResultForAModelThatIsGoneIsDropped)
{
    VeltraneOrletTest::HeldQueue held;
    ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) { environment.mainThread = held.queue(); });
    ASSERT_TRUE(held.waitFor(1));
    held.runAll(); // the start-up's Trash measurement
    f.model->startScan("/r");
    f.report(0, snapshot(3));
    f.complete(0, result("/r", 8192));
    ASSERT_EQ(held.size(), 2u);
    // Both hand-backs are still queued when the model is destroyed, so they have to notice that it
    // is gone when they run.
    f.model.reset();
    held.run(1);
    held.run(0);
    settle(0.4);
    SUCCEED() << "would crash or trip the sanitizers if a value reached the gone model";
}

TEST(AppModelScan, MarksTheFirstScanStartAndEnd)
{
    OrletTest::TempDir folder;
    // Seconds since the pretended process start, moved by hand so that the marks come out as exact
    // numbers.
    auto clock = std::make_shared<double>(0);
    // Starts from the live operations and replaces just the two that supply times.
    VeltraneOrlet::Diagnostics::Operations operations = VeltraneOrlet::Diagnostics::Operations::live();
    const auto origin = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    operations.processStart = [origin] { return std::optional(origin); };
    operations.now = [origin, clock] {
        // A duration counted in double does not convert to the clock's own duration by itself, so
        // the cast is required.
        return origin + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*clock));
    };
    // The environment keeps a plain pointer to this object, so it is declared before the fixture
    // and outlives the model.
    VeltraneOrlet::Diagnostics diagnostics(folder / "d.json", operations);
    ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) { environment.diagnostics = &diagnostics; });

    // The first round starts at 1 and ends at 3, the second starts at 4 and ends at 6. The report
    // below keeps 1 and 3, so later scans do not overwrite the marks.
    for (std::size_t n = 0; n < 2; ++n) {
        *clock += 1;
        f.model->startScan("/r");
        *clock += 2;
        f.complete(n, result("/r", 4096));
        ASSERT_TRUE(waitUntil([&] { return f.model->scanState() == State::done; }));
    }
    EXPECT_EQ(diagnostics.report()["marks"], (nlohmann::json{{"scanComplete", 3.0}, {"scanStarted", 1.0}}));
}

// A real scan on the core's thread gives the model the tree the headless scan finds.
TEST(AppModelScan, RealScanOfAFolderMatchesTheHeadlessScan)
{
    OrletTest::TempDir folder;
    folder.writeFile("docs/report.txt", std::string(10'000, 'r'));
    folder.writeFile("docs/notes/a.md", "a");
    folder.writeFile("movie.mov", std::string(70'000, 'm'));
    folder.makeFolder("empty");
    folder.makeSymlink("link", "movie.mov");

    // Shared pointers, because the callbacks that run on the scan's thread hold copies of them.
    auto threads = std::make_shared<std::vector<std::string>>();
    auto threadsLock = std::make_shared<std::mutex>();
    ScanFixture f([&](VeltraneOrlet::AppEnvironment& environment) {
        // Passes everything on to the live scanner and wraps only the progress handler, to note
        // which thread calls it.
        environment.core.scan = [threads, threadsLock](std::string root,
                                                        std::shared_ptr<const OrletCore::ScanCancellation> cancellation,
                                                        VeltraneOrlet::CoreServices::ScanProgressHandler progress,
                                                        VeltraneOrlet::CoreServices::ScanCompletion completion) {
            VeltraneOrlet::CoreServices::live().scan(
                std::move(root), std::move(cancellation),
                [threads, threadsLock, progress](const OrletCore::ScanProgress& p) {
                    {
                        // The inner block releases the lock before the report goes on to the
                        // model.
                        std::lock_guard guard(*threadsLock);
                        threads->push_back(OrletCore::platform::currentThreadName());
                    }
                    progress(p);
                },
                std::move(completion));
        };
    });
    AppModel& model = *f.model;
    model.startScan(folder.path());
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == State::done; }));

    // A handle that nobody cancels, so the direct scan runs to its end.
    const OrletCore::ScanCancellation never;
    const OrletCore::FileTree headless = OrletCore::TreeScanner::scan(folder.path(), std::nullopt, never, {}).tree;
    const OrletCore::FileTree& tree = *model.tree();
    EXPECT_EQ(tree.count(), headless.count());
    EXPECT_EQ(tree.allocated(0), headless.allocated(0));
    EXPECT_EQ(tree.descendantCount(0), headless.descendantCount(0));
    EXPECT_EQ(tree.unreadableCount(), headless.unreadableCount());
    // The loop below indexes both lists with one counter, so different lengths have to stop the
    // test here.
    ASSERT_EQ(tree.children(0).size(), headless.children(0).size());
    for (std::size_t k = 0; k < tree.children(0).size(); ++k) {
        EXPECT_EQ(tree.name(tree.children(0)[k]), headless.name(headless.children(0)[k]));
        EXPECT_EQ(tree.allocated(tree.children(0)[k]), headless.allocated(headless.children(0)[k]));
    }
    EXPECT_EQ(model.coverage(), std::nullopt) << "a folder is not the data volume";
    ASSERT_TRUE(model.progress());
    // The final progress covers the whole walk: it has counted as many entries as the root has
    // descendants.
    EXPECT_EQ(model.progress()->entries, headless.descendantCount(0));
    std::lock_guard guard(*threadsLock);
    // With no reports at all the loop over the names would pass without checking anything.
    ASSERT_FALSE(threads->empty());
    for (const std::string& name : *threads) EXPECT_EQ(name, "orlet.scan");
}

} // namespace
