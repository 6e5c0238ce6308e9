// The model's finder jobs, with fake finders that the test lets finish by hand, and with the real
// finders over scans of temporary folders.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/HeldQueue.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"

#include "OrletCore/platform/ProcessId.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using OrletCore::DuplicateGroup;
using OrletCore::DuplicateProgress;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::UnorderedElementsAre;

// A row that tells which filter made it: its identifier is the query's minimum size.
OrletCore::LargeOldQuery::Row largeOldRow(const OrletCore::LargeOldQuery& query)
{
    OrletCore::LargeOldQuery::Row row;
    // The number is written out in decimal, so a query with a minimum of 7'000'000 gives
    // "largeOld:7000000"; comparing identifiers then shows which query the stored rows came from.
    row.item.id = "largeOld:" + std::to_string(query.minimumBytes);
    row.bytes = query.minimumBytes;
    return row;
}

OrletCore::EmptyFolderFinder::Row emptyFolderRow(const OrletCore::EmptyFolderFinder& finder)
{
    OrletCore::EmptyFolderFinder::Row row;
    // A finder without a minimum age is written as -1, so the rows of a run with no age limit
    // can't be confused with those of a run that had one.
    row.item.id = "emptyFolder:" + std::to_string(static_cast<long>(finder.minimumAge.value_or(-1)));
    return row;
}

// Only the byte count is set and the other fields keep their defaults, so two groups made from the
// same number compare equal and the number alone names a group in the expectations.
DuplicateGroup group(std::uint64_t bytes)
{
    DuplicateGroup found;
    found.bytes = bytes;
    return found;
}

// What one call of the duplicate search was given, kept so that a test can check it after the call
// has entered the job.
struct DuplicateCall {
    std::uint64_t minimumBytes;
    std::string home;
};

// A model whose finders wait for the test. The duplicate search reports its first progress
// before it waits and, released, answers one group when it was cancelled and two otherwise.
class FinderJobs : public ::testing::Test {
protected:
    FinderJobs()
    {
        AppEnvironment environment = fake.make();
        // A reference into the environment, so the replacements below have to be made before the
        // environment is moved into the model.
        CoreServices& core = environment.core;
        // The prefix makes it visible whether a path went through this service: the duplicate
        // search is expected to get "/canonical" plus the home folder, the tidy run the home
        // folder alone.
        core.canonical = [](const std::string& path) { return std::optional<std::string>("/canonical" + path); };
        // The init capture copies the shared pointer instead of capturing the fixture, so the
        // function stays usable on a job's thread even if the fixture is already gone. The other
        // fakes capture their jobs the same way.
        core.openFileSnapshot = [excluded = excluded](std::int32_t pid) {
            excluded->store(pid);
            return OrletCore::InUseChecker::OpenFiles{};
        };
        core.largeOld = [job = largeOld](const OrletCore::LargeOldQuery& query, const OrletCore::FileTree&,
                                         const OrletCore::SafetyPolicy&, std::chrono::system_clock::time_point,
                                         const OrletCore::InUseChecker::OpenFiles&) {
            // Records the query and blocks until the test releases this call. The row is built
            // from the query passed in, not from the model's current one, so a filter changed
            // meanwhile doesn't alter it.
            job->enter(query);
            return std::vector{largeOldRow(query)};
        };
        core.emptyFolders = [job = tidy](const OrletCore::EmptyFolderFinder& finder, const OrletCore::FileTree&,
                                         const std::string& home, const OrletCore::SafetyPolicy&) {
            job->enter(home);
            return std::vector{emptyFolderRow(finder)};
        };
        // Answers without waiting, so releasing the empty folder job once is enough to let a whole
        // tidy run finish.
        core.brokenShortcuts = [](const OrletCore::FileTree&, const std::string&, const OrletCore::SafetyPolicy&) {
            OrletCore::BrokenShortcutFinder::Row row;
            row.item.id = "brokenShortcut:link";
            return std::vector{row};
        };
        core.duplicates = [job = duplicates](std::uint64_t minimumBytes, const OrletCore::FileTree&,
                                             const std::string& home, const OrletCore::DuplicateFinder::Progress& progress,
                                             const OrletCore::DuplicateFinder::IsCancelled& isCancelled) {
            // Reported before the wait, so a test can see 0 of 300 while the search is still held.
            progress(DuplicateProgress{0, 300, 0});
            job->enter({minimumBytes, home});
            // Asked only after the release, so a cancel made while the search is held takes effect
            // here, and the final progress report is then left out.
            if (isCancelled()) return std::vector{group(2)};
            progress(DuplicateProgress{300, 300, 2});
            return std::vector{group(2), group(1)};
        };
        model = std::make_unique<AppModel>(std::move(environment));
        // Lets the work that the model queues at start-up go through before a test begins to count
        // calls.
        settle();
    }

    // This body runs before the members are destroyed. Some tests end with a call still held, such
    // as the third large-old query after a new scan; without the release its thread would wait on.
    ~FinderJobs() override
    {
        largeOld->releaseAll();
        tidy->releaseAll();
        duplicates->releaseAll();
    }

    // Gives the model a tree through a finished scan, which bumps the tree version twice.
    void scanAnotherTree()
    {
        model->startScan("/r");
        ASSERT_EQ(model->scanState(), AppModel::ScanState::scanning);
        // The newest completion is the one that the startScan above handed over. It is copied
        // under the lock and called after the lock is gone, so the model's reaction doesn't run
        // with the log locked.
        const auto completion = [&] {
            std::lock_guard guard(fake.log->lock);
            return fake.log->scanCompletions.back();
        }();
        completion(OrletCore::ScanResult{OrletTest::makeTree("/r", {{"a.bin", 4096}}), false, {}, {}, 0});
        ASSERT_TRUE(waitUntil([&] { return model->tree() != nullptr; }));
    }

    // Keeps the model's row order, so ElementsAre checks the order as well as the content.
    std::vector<std::string> largeOldIDs() const
    {
        std::vector<std::string> ids;
        for (const auto& row : model->largeOldRows()) ids.push_back(row.item.id);
        return ids;
    }

    FakeEnvironment fake;
    // Shared with the fake finder's closure, which may still be running on its thread after the
    // fixture has let go of its own pointer. The other jobs are shared for the same reason.
    std::shared_ptr<SteppedJob<OrletCore::LargeOldQuery>> largeOld = std::make_shared<SteppedJob<OrletCore::LargeOldQuery>>();
    std::shared_ptr<SteppedJob<std::string>> tidy = std::make_shared<SteppedJob<std::string>>();
    std::shared_ptr<SteppedJob<DuplicateCall>> duplicates = std::make_shared<SteppedJob<DuplicateCall>>();
    // Starts at 0, which is not the test process's identifier, so the later comparison fails if no
    // snapshot was taken.
    std::shared_ptr<std::atomic<std::int32_t>> excluded = std::make_shared<std::atomic<std::int32_t>>(0);
    // Declared last and so destroyed first, while the fakes and jobs it uses still exist.
    std::unique_ptr<AppModel> model;
};

OrletCore::LargeOldQuery queryOf(std::uint64_t minimumBytes)
{
    OrletCore::LargeOldQuery query;
    query.minimumBytes = minimumBytes;
    return query;
}

TEST_F(FinderJobs, WithoutATreeNoJobStarts)
{
    // Even a forced refresh has nothing to work on without a tree.
    model->refreshLargeOld(true);
    model->refreshTidy(true);
    model->findDuplicates();
    settle();
    EXPECT_FALSE(model->largeOldRunning());
    EXPECT_FALSE(model->tidyRunning());
    EXPECT_FALSE(model->duplicatesRunning());
    EXPECT_EQ(largeOld->calls() + tidy->calls() + duplicates->calls(), 0u);
}

TEST_F(FinderJobs, LargeOldRunsOncePerTreeVersionUnlessForced)
{
    scanAnotherTree();
    model->refreshLargeOld(false);
    // The flag is set by the call itself, so it can be checked without waiting for the finder's
    // thread to start.
    EXPECT_TRUE(model->largeOldRunning());
    // The thread name and input of a call can be read only once that call has entered the job,
    // hence the wait before index 0 is used.
    ASSERT_TRUE(largeOld->waitForCalls(1));
    EXPECT_EQ(largeOld->thread(0), "orlet.large-old");
    EXPECT_EQ(largeOld->input(0), model->largeOldQuery());
    largeOld->release(0);
    // The finder ends on its own thread and the model takes the rows over later on the main
    // thread, so the end has to be awaited rather than checked at once.
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
    EXPECT_THAT(largeOldIDs(), ElementsAre("largeOld:100000000"));
    EXPECT_EQ(excluded->load(), OrletCore::platform::currentProcessId()) << "the snapshot leaves this process out";

    model->refreshLargeOld(false);
    // Gives a job started by mistake time to show up; without it the count below could pass too
    // early.
    settle();
    EXPECT_FALSE(model->largeOldRunning()) << "the rows belong to this tree version already";
    EXPECT_EQ(largeOld->calls(), 1u);

    model->refreshLargeOld(true);
    ASSERT_TRUE(largeOld->waitForCalls(2));
    largeOld->release(1);
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));

    scanAnotherTree();
    model->refreshLargeOld(false);
    ASSERT_TRUE(largeOld->waitForCalls(3)) << "a new tree version computes again";
}

TEST_F(FinderJobs, LargeOldRequestsDuringAQuery)
{
    scanAnotherTree();
    model->refreshLargeOld(false);
    ASSERT_TRUE(largeOld->waitForCalls(1));
    // Forced, yet it leads to no second run: neither the filter nor the tree has changed since the
    // running query started.
    model->refreshLargeOld(true);
    largeOld->release(0);
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
    settle();
    EXPECT_EQ(largeOld->calls(), 1u) << "the same filter on the same tree: the running query answered it";

    // The tree changes under a query: its rows are shown, marked with the version it started with.
    model->refreshLargeOld(true);
    ASSERT_TRUE(largeOld->waitForCalls(2));
    // The second query is held while the tree version moves on, so its rows are stored under a
    // version that is already out of date.
    scanAnotherTree();
    largeOld->release(1);
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
    EXPECT_THAT(largeOldIDs(), ElementsAre("largeOld:100000000"));
    settle();
    EXPECT_EQ(largeOld->calls(), 2u) << "nobody asked after the tree changed";
    model->refreshLargeOld(false);
    ASSERT_TRUE(largeOld->waitForCalls(3)) << "the stored rows carry the old version";

    // The screen asks again when the tree version changes during a query: served once it ends.
    scanAnotherTree();
    // Unforced, but the running query began on an older tree, so the request is remembered;
    // releasing the third call is what brings on the fourth.
    model->refreshLargeOld(false);
    largeOld->release(2);
    ASSERT_TRUE(largeOld->waitForCalls(4));
    largeOld->release(3);
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
}

TEST_F(FinderJobs, AFilterChangedDuringTheQueryRunsItOnceMore)
{
    scanAnotherTree();
    model->refreshLargeOld(false);
    ASSERT_TRUE(largeOld->waitForCalls(1));
    // Three filters are in play: 100000000 is running, then 5000000 and 7000000 are asked for.
    // Only the last is run afterwards; 5000000 never reaches the finder, since the model remembers
    // that a rerun is due and reads the filter when it starts it.
    model->setLargeOldQuery(queryOf(5'000'000));
    model->refreshLargeOld(true);
    model->setLargeOldQuery(queryOf(7'000'000));
    model->refreshLargeOld(true);
    EXPECT_EQ(largeOld->calls(), 1u) << "at most one query at a time";

    largeOld->release(0);
    ASSERT_TRUE(largeOld->waitForCalls(2));
    EXPECT_EQ(largeOld->input(1), queryOf(7'000'000)) << "the filter as it stands when the first query ends";
    // The flag stays true across the handover from the first query to the second, and the first
    // query's rows are shown in the meantime.
    EXPECT_TRUE(model->largeOldRunning());
    EXPECT_THAT(largeOldIDs(), ElementsAre("largeOld:100000000"));
    largeOld->release(1);
    ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
    EXPECT_THAT(largeOldIDs(), ElementsAre("largeOld:7000000"));
    settle();
    EXPECT_EQ(largeOld->calls(), 2u);
}

TEST_F(FinderJobs, TidyRunsBothFindersOnItsThreadAndServesAChangedAge)
{
    scanAnotherTree();
    model->refreshTidy(false);
    EXPECT_TRUE(model->tidyRunning());
    ASSERT_TRUE(tidy->waitForCalls(1));
    EXPECT_EQ(tidy->thread(0), "orlet.tidy");
    EXPECT_EQ(tidy->input(0), fake.home.path()) << "the plain home folder";

    OrletCore::EmptyFolderFinder anyAge;
    anyAge.minimumAge = std::nullopt;
    model->setEmptyFolderFinder(anyAge);
    // The age differs from the one the held run started with, so this request is served by a
    // second run once the first ends.
    model->refreshTidy(true);
    tidy->release(0);
    ASSERT_TRUE(tidy->waitForCalls(2));
    // No extra wait is needed: the first run's rows are stored before the second run starts, and
    // the second has already entered the job.
    ASSERT_EQ(model->emptyFolderRows().size(), 1u);
    EXPECT_EQ(model->emptyFolderRows()[0].item.id, "emptyFolder:2592000");
    ASSERT_EQ(model->brokenShortcutRows().size(), 1u);
    EXPECT_EQ(model->brokenShortcutRows()[0].item.id, "brokenShortcut:link");

    tidy->release(1);
    ASSERT_TRUE(waitUntil([&] { return !model->tidyRunning(); }));
    EXPECT_EQ(model->emptyFolderRows()[0].item.id, "emptyFolder:-1");

    // The rows now belong to this tree version and to the current age, so an unforced refresh
    // starts nothing.
    model->refreshTidy(false);
    settle();
    EXPECT_EQ(tidy->calls(), 2u);
    // A scan that replaced the tree during a run leaves rows of the old version behind.
    model->refreshTidy(true);
    ASSERT_TRUE(tidy->waitForCalls(3));
    // The third run started on the older version, so the unforced refresh after it has to compute
    // again, which is the fourth call.
    scanAnotherTree();
    tidy->release(2);
    ASSERT_TRUE(waitUntil([&] { return !model->tidyRunning(); }));
    model->refreshTidy(false);
    ASSERT_TRUE(tidy->waitForCalls(4));
}

TEST_F(FinderJobs, DuplicateSearchReportsProgressAndStoresWhatItFound)
{
    scanAnotherTree();
    model->findDuplicates();
    EXPECT_TRUE(model->duplicatesRunning());
    ASSERT_TRUE(duplicates->waitForCalls(1));
    EXPECT_EQ(duplicates->thread(0), "orlet.duplicates");
    EXPECT_EQ(duplicates->input(0).home, "/canonical" + fake.home.path());
    EXPECT_EQ(duplicates->input(0).minimumBytes, 1'000'000u);
    // The report crosses from the search's thread to the main thread, so it may arrive a little
    // after the call was seen.
    ASSERT_TRUE(waitUntil([&] { return model->duplicateProgress() == DuplicateProgress{0, 300, 0}; }));

    model->setDuplicateMinimumBytes(5);
    // Unlike a changed large-old filter, this request is dropped, not remembered: after the
    // release the model stops running, and the new minimum of 5 is used only by the explicit
    // search further down.
    model->findDuplicates();
    settle();
    EXPECT_EQ(duplicates->calls(), 1u) << "a search is never started beside another";

    duplicates->release(0);
    ASSERT_TRUE(waitUntil([&] { return !model->duplicatesRunning(); }));
    EXPECT_EQ(model->duplicateGroups(), (std::vector{group(2), group(1)}));
    EXPECT_EQ(model->duplicateProgress(), (DuplicateProgress{300, 300, 2}));
    EXPECT_TRUE(model->duplicatesSearched());
    EXPECT_FALSE(model->duplicatesStopped()) << "it ran to its end";

    // The next search starts from no groups, keeps the last figures until its first report, and
    // uses the minimum as it stands now.
    model->findDuplicates();
    // The groups are cleared by the call itself, before the new search has found anything.
    EXPECT_TRUE(model->duplicateGroups().empty());
    EXPECT_EQ(model->duplicateProgress(), (DuplicateProgress{300, 300, 2}));
    ASSERT_TRUE(duplicates->waitForCalls(2));
    EXPECT_EQ(duplicates->input(1).minimumBytes, 5u);
}

TEST_F(FinderJobs, CancelledDuplicateSearchKeepsWhatItConfirmed)
{
    model->cancelDuplicates(); // nothing to cancel yet
    scanAnotherTree();
    model->findDuplicates();
    ASSERT_TRUE(duplicates->waitForCalls(1));
    // Only asks the search to stop. The fake is blocked in its job and can't notice until it is
    // released; it then answers the single group of 2 bytes.
    model->cancelDuplicates();
    EXPECT_TRUE(model->duplicatesRunning()) << "running until the search itself stops";
    duplicates->release(0);
    ASSERT_TRUE(waitUntil([&] { return !model->duplicatesRunning(); }));
    EXPECT_EQ(model->duplicateGroups(), std::vector{group(2)});
    EXPECT_TRUE(model->duplicatesSearched());
    EXPECT_TRUE(model->duplicatesStopped()) << "what it found is not all there is";

    scanAnotherTree();
    EXPECT_EQ(model->duplicateGroups(), std::vector{group(2)}) << "a new scan leaves the groups until the next search";
    model->cancelDuplicates(); // after the end: no effect on the next search
    model->findDuplicates();
    ASSERT_TRUE(duplicates->waitForCalls(2));
    // The flag describes the last search that ended, so starting another one doesn't reset it.
    EXPECT_TRUE(model->duplicatesStopped()) << "the last search to end is still the stopped one";
    duplicates->release(1);
    ASSERT_TRUE(waitUntil([&] { return !model->duplicatesRunning(); }));
    EXPECT_EQ(model->duplicateGroups().size(), 2u);
    EXPECT_FALSE(model->duplicatesStopped()) << "the search after it ran to its end";
}

TEST_F(FinderJobs, ResultsOfAModelThatIsGoneAreDropped)
{
    scanAnotherTree();
    model->refreshLargeOld(false);
    model->refreshTidy(false);
    model->findDuplicates();
    // The finders must be inside their jobs before the model goes; otherwise the test might
    // destroy it before there is a late result to drop.
    ASSERT_TRUE(largeOld->waitForCalls(1) && tidy->waitForCalls(1) && duplicates->waitForCalls(1));
    // The jobs are released only after this line, so the model's destructor must return without
    // waiting for its finders, or the test would hang here.
    model.reset();
    largeOld->releaseAll();
    tidy->releaseAll();
    duplicates->releaseAll();
    settle(0.2); // would crash or trip the sanitizers when a result reached the gone model
}

// Each search is numbered: a report of an earlier search that reaches the main thread only after
// the next search started is dropped, so the figures shown are always the running search's.
TEST(DuplicateSearches, AReportOfAnEarlierSearchThatArrivesLateIsDropped)
{
    FakeEnvironment fake;
    HeldQueue held;
    AppEnvironment environment = fake.make();
    // Work meant for the main thread now waits in the held queue until the test runs it, which
    // lets the test choose the order of arrival. It has to be set before the model is built.
    environment.mainThread = held.queue();
    auto searches = std::make_shared<std::atomic<std::int64_t>>(0);
    environment.core.duplicates = [searches](std::uint64_t, const OrletCore::FileTree&, const std::string&,
                                             const OrletCore::DuplicateFinder::Progress& progress,
                                             const OrletCore::DuplicateFinder::IsCancelled&) {
        // Counts from 1, so the first search reports {1, 10, 0} and finds group(1), and the second
        // reports {2, 10, 0} and finds group(2); the figures tell whose report was accepted.
        const std::int64_t search = ++*searches;
        progress(DuplicateProgress{static_cast<std::uint64_t>(search), 10, 0});
        return std::vector{group(static_cast<std::uint64_t>(search))};
    };
    AppModel model(std::move(environment));
    ASSERT_TRUE(held.waitFor(1));
    held.runAll(); // the start-up's Trash measurement
    model.startScan("/r");
    fake.log->scanCompletions.back()({OrletTest::makeTree("/r", {{"a.bin", 4096}}), false, {}, {}, 0});
    held.runAll();
    ASSERT_NE(model.tree(), nullptr);

    model.findDuplicates();
    ASSERT_TRUE(held.waitFor(2)); // the first search's report, then its groups
    // Runs the groups at index 1 ahead of the report at index 0, so the first search ends with its
    // report still waiting.
    held.run(1);
    EXPECT_EQ(model.duplicateGroups(), std::vector{group(1)});
    model.findDuplicates();
    // Three entries: the first search's leftover report at index 0, then the second search's
    // report and its groups.
    ASSERT_TRUE(held.waitFor(3));
    held.run(0); // the first search's report, late
    // Had the late report been accepted, this would be {1, 10, 0}; the second search's own report
    // is still held.
    EXPECT_EQ(model.duplicateProgress(), std::nullopt);
    held.runAll();
    EXPECT_EQ(model.duplicateProgress(), (DuplicateProgress{2, 10, 0}));
    EXPECT_EQ(model.duplicateGroups(), std::vector{group(2)});
}

// The real finders over a scan of a temporary home folder.
class LiveFinders : public ::testing::Test {
protected:
    LiveFinders()
    {
        home = fake.home.path();
        AppEnvironment environment = fake.make();
        // Only the finders and the two services they rely on become real. Scanning stays fake, so
        // the fixture can pass in a tree it scanned itself.
        const CoreServices live = CoreServices::live();
        environment.core.canonical = live.canonical;
        environment.core.largeOld = live.largeOld;
        environment.core.emptyFolders = live.emptyFolders;
        environment.core.brokenShortcuts = live.brokenShortcuts;
        environment.core.duplicates = live.duplicates;
        environment.core.openFileSnapshot = live.openFileSnapshot;
        model = std::make_unique<AppModel>(std::move(environment));
    }

    // Scans the home folder for real and hands the tree to the model as the scan's result.
    void scanHome()
    {
        model->startScan(home);
        const OrletCore::ScanCancellation cancellation;
        // The real scan runs to its end on the test's thread, after startScan has registered the
        // completion that will receive its result.
        auto result = OrletCore::TreeScanner::scan(home, 2, cancellation, {});
        const auto completion = [&] {
            std::lock_guard guard(fake.log->lock);
            return fake.log->scanCompletions.back();
        }();
        completion(std::move(result));
        ASSERT_TRUE(waitUntil([&] { return model->tree() != nullptr; }));
    }

    FakeEnvironment fake;
    std::string home;
    std::unique_ptr<AppModel> model;
};

std::string bytes(std::size_t count, char fill)
{
    return std::string(count, fill);
}

TEST_F(LiveFinders, RowsOfEachFinderArriveInTheModel)
{
    // The sizes keep the finders apart: 200'000 bytes is over the large-file minimum of 100'000
    // set below, while the two 50'000-byte files are under it but over the duplicate minimum of
    // 10'000.
    const std::string big = fake.home.writeFile("Movies/big.bin", bytes(200'000, 'x'));
    // The expected row is "Projects/old", not the "empty" folder inside it: a folder holding
    // nothing but empty folders is reported once, at its top.
    fake.home.makeFolder("Projects/old/empty");
    // The target is never created, which is what makes the link broken.
    const std::string link = fake.home.makeSymlink("Documents/gone link", home + "/Documents/missing");
    const std::string first = fake.home.writeFile("Documents/a.dat", bytes(50'000, 'd'));
    const std::string second = fake.home.writeFile("Documents/b.dat", bytes(50'000, 'd'));
    scanHome();

    model->setLargeOldQuery(OrletCore::LargeOldQuery{100'000, std::nullopt, {}});
    OrletCore::EmptyFolderFinder anyAge;
    // The folders were made a moment ago, so a minimum age would leave them out.
    anyAge.minimumAge = std::nullopt;
    model->setEmptyFolderFinder(anyAge);
    // The model's starting minimum of 1'000'000 would skip the 50'000-byte pair.
    model->setDuplicateMinimumBytes(10'000);
    model->refreshLargeOld(false);
    model->refreshTidy(false);
    model->findDuplicates();
    // The three jobs run on threads of their own and may end in any order, so one wait covers them
    // together.
    ASSERT_TRUE(waitUntil([&] {
        return !model->largeOldRunning() && !model->tidyRunning() && !model->duplicatesRunning();
    }));

    EXPECT_THAT(model->largeOldRows(),
                ElementsAre(Field(&OrletCore::LargeOldQuery::Row::item, Field(&OrletCore::DeletionItem::url, big))));
    EXPECT_THAT(model->emptyFolderRows(),
                ElementsAre(Field(&OrletCore::EmptyFolderFinder::Row::item,
                                  Field(&OrletCore::DeletionItem::url, home + "/Projects/old"))));
    // Contains, unlike ElementsAre above, lets the finder report other broken links as well.
    EXPECT_THAT(model->brokenShortcutRows(), Contains(Field(&OrletCore::BrokenShortcutFinder::Row::item,
                                                            Field(&OrletCore::DeletionItem::url, link))));
    ASSERT_EQ(model->duplicateGroups().size(), 1u);
    // The order of the files within a group is left open; only the two paths matter.
    EXPECT_THAT(model->duplicateGroups()[0].files,
                UnorderedElementsAre(Field(&OrletCore::DuplicateFile::path, first), Field(&OrletCore::DuplicateFile::path, second)));
    // Only the presence of a report is checked, since the real search decides its figures.
    EXPECT_TRUE(model->duplicateProgress().has_value());
}

} // namespace
} // namespace VeltraneOrlet
