// The unattended runs after a scan and at a launch without one, over fake scans and finders; the
// snapshot and the exit only write themselves into the log.

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"

#include "tests/support/TreeFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A model whose scans the test completes by hand and whose finders write themselves into the log;
// the duplicate search waits for the test.
struct UnattendedRun {
    // The fakes below hold copies of this object's log pointer, so finders on other threads and
    // the test write to and read from the same log.
    FakeEnvironment fake;
    std::shared_ptr<SteppedJob<std::uint64_t>> duplicates = std::make_shared<SteppedJob<std::uint64_t>>();
    // Declared before the model and so destroyed after it, because the environment moved into the
    // model carries only a raw pointer to this object.
    std::unique_ptr<Diagnostics> diagnostics;
    std::unique_ptr<AppModel> model;

    // Replaces the three finders and the exit first and runs adjust last, so a test can override
    // or wrap any of these replacements before the model takes the environment.
    explicit UnattendedRun(LaunchOptions options, const std::function<void(AppEnvironment&)>& adjust = {})
    {
        // The options are moved away here, which is why the code below reads environment.options.
        AppEnvironment environment = fake.make(std::move(options));
        CoreServices& core = environment.core;
        core.duplicates = [log = fake.log, job = duplicates](std::uint64_t minimum, const OrletCore::FileTree&,
                                                              const std::string&, const OrletCore::DuplicateFinder::Progress&,
                                                              const OrletCore::DuplicateFinder::IsCancelled&) {
            // Logged before the job starts to wait, so a test can see that the search has begun
            // while it is still held.
            log->add("finder duplicates");
            job->enter(minimum);
            return std::vector<OrletCore::DuplicateGroup>();
        };
        core.largeOld = [log = fake.log](const OrletCore::LargeOldQuery&, const OrletCore::FileTree&,
                                         const OrletCore::SafetyPolicy&, std::chrono::system_clock::time_point,
                                         const OrletCore::InUseChecker::OpenFiles&) {
            log->add("finder largeOld");
            return std::vector<OrletCore::LargeOldQuery::Row>();
        };
        core.emptyFolders = [log = fake.log](const OrletCore::EmptyFolderFinder&, const OrletCore::FileTree&,
                                             const std::string&, const OrletCore::SafetyPolicy&) {
            log->add("finder tidy");
            return std::vector<OrletCore::EmptyFolderFinder::Row>();
        };
        // Without a path no Diagnostics object is made and the environment keeps what the fake put
        // there.
        if (environment.options.diagnosticsPath) {
            diagnostics = std::make_unique<Diagnostics>(*environment.options.diagnosticsPath);
            environment.diagnostics = diagnostics.get();
        }
        // The diagnostics file must exist by the time the process ends.
        environment.unattended.exit = [log = fake.log, path = environment.options.diagnosticsPath](int status) {
            // The file is looked for at the moment of the exit, so the suffix proves that it was
            // written earlier. With a path and an existing file the entry reads "exit 0 after
            // diagnostics", otherwise plain "exit 0".
            log->add("exit " + std::to_string(status) +
                     (path && std::filesystem::exists(*path) ? " after diagnostics" : ""));
        };
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
    }
    // The body runs before the members are destroyed, so a search still held by the job is let go
    // before the model is torn down.
    ~UnattendedRun() { duplicates->releaseAll(); }

    // The snapshots, finders and exits so far, in order.
    std::vector<std::string> events()
    {
        // Works on a snapshot of the log, since other threads may still be adding to it, and drops
        // calls of other kinds so that tests can compare exact lists.
        std::vector<std::string> found;
        for (const std::string& call : fake.log->snapshot())
            if (call.starts_with("snapshot ") || call.starts_with("exit ") || call.starts_with("finder "))
                found.push_back(call);
        return found;
    }
    void scan(bool cancelled = false)
    {
        // The number of completions so far is the index the next scan's completion will get: 0 for
        // the first scan, 1 for the second.
        const std::size_t n = [&] {
            std::lock_guard guard(fake.log->lock);
            return fake.log->scanCompletions.size();
        }();
        // The completion must be in the log by the time this returns, because at(n) below does not
        // wait and throws if it is absent.
        model->startScan("/r");
        VeltraneOrlet::CoreServices::ScanCompletion completion;
        {
            std::lock_guard guard(fake.log->lock);
            // Copied under the lock but called after it is released, so whatever the completion
            // sets off can take the log's lock itself.
            completion = fake.log->scanCompletions.at(n);
        }
        completion({OrletTest::makeTree("/r", {{"a", 4096}}), cancelled, {}, std::nullopt, 0});
        // The state may change only after the completion has returned, hence the wait. A failed
        // ASSERT leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return model->scanState() != AppModel::ScanState::scanning; }));
    }
    bool waitForEvents(std::size_t count)
    {
        // Satisfied by count or more events, so the callers compare the whole list afterwards to
        // catch a surplus one.
        return waitUntil([&] { return events().size() >= count; });
    }
};

LaunchOptions options(std::optional<std::string> snapshot, bool quit, std::optional<Screen> screen = Screen::map)
{
    LaunchOptions o;
    o.openScreen = screen;
    o.snapshotPath = std::move(snapshot);
    o.quitAfterScan = quit;
    return o;
}

TEST(Unattended, AfterAScanOnTheMapTheSnapshotThenTheDiagnosticsThenTheExit)
{
    OrletTest::TempDir folder;
    LaunchOptions o = options(folder / "out.png", true);
    o.diagnosticsPath = folder / "d.json";
    // A snapshot that cannot be written does not stop the run.
    UnattendedRun run(o, [](AppEnvironment& environment) {
        // The fake's writer is kept and still called, so the attempt appears in the log although
        // the replacement reports failure.
        auto write = environment.unattended.writeSnapshot;
        environment.unattended.writeSnapshot = [write](const std::string& path) {
            write(path);
            return false;
        };
    });
    run.scan();
    ASSERT_TRUE(run.waitForEvents(2));
    EXPECT_THAT(run.events(), ElementsAre("snapshot " + (folder / "out.png"), "exit 0 after diagnostics"))
        << "the map starts no finder";
    // The wait above ends at the second event; this pause gives a late third one, such as a
    // repeated exit, time to show up.
    settle(0.1);
    EXPECT_EQ(run.events().size(), 2u);
}

TEST(Unattended, TheShownScreensFinderFinishesBeforeTheSnapshot)
{
    struct Case {
        Screen screen;
        const char* finder;
    };
    for (const Case& c : {Case{Screen::large, "finder largeOld"}, Case{Screen::tidy, "finder tidy"}}) {
        UnattendedRun run(options("/out.png", true, c.screen));
        run.scan();
        // Three events are one finder, one snapshot and one exit; the exact comparison then fixes
        // their order.
        ASSERT_TRUE(run.waitForEvents(3));
        EXPECT_THAT(run.events(), ElementsAre(c.finder, "snapshot /out.png", "exit 0")) << c.finder;
    }

    // The duplicate search takes as long as it takes; the run waits for it.
    UnattendedRun run(options("/out.png", true, Screen::duplicates));
    run.scan();
    ASSERT_TRUE(run.duplicates->waitForCalls(1));
    // Time for a snapshot that wrongly ignores the running search to appear in the log.
    settle(0.15);
    EXPECT_THAT(run.events(), ElementsAre("finder duplicates"));
    EXPECT_TRUE(run.model->duplicatesRunning());
    // Call 0 is the one search started by this run; letting it return is what allows the snapshot
    // and the exit to follow.
    run.duplicates->release(0);
    ASSERT_TRUE(run.waitForEvents(3));
    EXPECT_THAT(run.events(), ElementsAre("finder duplicates", "snapshot /out.png", "exit 0"));
}

TEST(Unattended, LaunchWithoutAScan)
{
    struct Case {
        const char* name;
        LaunchOptions options;
        std::vector<std::string> events;
    };
    LaunchOptions withScan = options("/out.png", true);
    withScan.scanPath = "/r";
    LaunchOptions quickSnapshot = options("/out.png", false);
    // Zero is a set value, not an absent one, so it must replace the default wait rather than fall
    // back to it.
    quickSnapshot.snapshotDelay = 0;
    const Case cases[] = {
        {"--snapshot alone: a picture, and the program keeps running", options("/out.png", false), {"snapshot /out.png"}},
        {"--quit-after-scan alone: the exit, without a picture", options(std::nullopt, true), {"exit 0"}},
        {"both", options("/out.png", true), {"snapshot /out.png", "exit 0"}},
        {"--snapshot-delay in place of the default wait", quickSnapshot, {"snapshot /out.png"}},
        {"neither", options(std::nullopt, false), {}},
        {"with --scan the scan's end takes the picture", withScan, {}},
    };
    for (const Case& c : cases) {
        UnattendedRun run(c.options, [&](AppEnvironment& environment) {
            // The default wait would outlast the test when --snapshot-delay is not heeded.
            if (c.options.snapshotDelay) environment.timing.snapshotWithoutScan = 60;
            // An optional that holds false, not an empty one: the answer is known and it is no.
            // The pictures are expected all the same.
            environment.core.fullDiskAccess = [](const std::string&) { return std::optional(false); };
        });
        run.model->scheduleSnapshotWithoutScan();
        // For an empty list there is nothing to wait for; the pause below is then what gives an
        // unwanted event its chance.
        if (!c.events.empty()) {
            ASSERT_TRUE(run.waitForEvents(c.events.size())) << c.name;
        }
        settle(0.1);
        EXPECT_EQ(run.events(), c.events) << c.name;
    }
}

TEST(Unattended, WithoutQuitEveryScanTakesAPictureAndACancelledOneToo)
{
    UnattendedRun run(options("/out.png", false));
    run.scan();
    ASSERT_TRUE(run.waitForEvents(1));
    run.scan(/*cancelled=*/true);
    // Confirms that the second picture belongs to a scan that really ended as cancelled.
    EXPECT_EQ(run.model->scanState(), AppModel::ScanState::cancelled);
    ASSERT_TRUE(run.waitForEvents(2));
    settle(0.1);
    EXPECT_THAT(run.events(), ElementsAre("snapshot /out.png", "snapshot /out.png"));
}

TEST(Unattended, NothingAfterAScanWithoutTheSwitches)
{
    // The duplicates screen is chosen because it has a finder: a run started by mistake would
    // leave "finder duplicates" in the log.
    UnattendedRun run(options(std::nullopt, false, Screen::duplicates));
    run.scan();
    settle(0.15);
    EXPECT_THAT(run.events(), IsEmpty()) << "not even the shown screen's finder";
}

} // namespace
} // namespace VeltraneOrlet
