/*
 * Runs a DeletionSession over the fixture's trasher, which moves files by renaming them inside a
 * temporary home. Each test offers items with registerItems and then runs them by identifier,
 * because the session looks up what to move in its own registry. The trasher works on its own
 * named thread, so values shared with its callbacks are guarded by a mutex or handed over through
 * promises. What moved is forgotten by path, and what was skipped in use stays registered.
 */
#include "OrletCore/deletion/DeletionSession.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <set>

namespace OrletCore {
namespace {

using OrletTest::pathsOf;
using testing::ElementsAre;
using Fixture = OrletTest::TrasherFixture;

TEST(DeletionSession, RunsTheGivenIdsInTheirOrderAndForgetsWhatMoved)
{
    Fixture f;
    const auto a = f.item(f.file("a"));
    const auto b = f.item(f.file("b"));
    const auto busy = f.item(f.file("busy"));
    f.uses[busy.url] = InUseReport{{{42, "editor"}}, 0};
    // The same folder offered by two screens: when one moves, both are forgotten.
    const std::string folder = f.home.makeFolder("Documents/empty");
    const auto fromMap = f.item(folder, DeletionModule::map);
    const auto fromTidy = f.item(folder, DeletionModule::emptyFolders);

    DeletionSession session(f.trasher);
    auto replaced = a;
    replaced.title = "first offer";
    session.registerItems({replaced, b, busy, fromMap, fromTidy});
    session.registerItems({a});
    EXPECT_EQ(session.item(a.id), a); // the later registration wins

    std::vector<std::string> started;
    std::set<std::string> threads;
    std::mutex lock;
    // The unregistered "map:/nowhere" is dropped before positions are given out, so b is 0 and a
    // is 1, and the repeated b still gets its own position 4.
    const auto report = session.run(
        {b.id, "map:/nowhere", a.id, busy.id, fromMap.id, b.id},
        [&](std::int64_t position, const DeletionItem& item) {
            const std::lock_guard guard(lock);
            started.push_back(std::to_string(position) + " " + item.title);
            threads.insert(platform::currentThreadName());
        },
        [&] {
            const std::lock_guard guard(lock);
            threads.insert(platform::currentThreadName());
            return false;
        });

    EXPECT_THAT(started, ElementsAre("0 b", "1 a", "2 busy", "3 empty", "4 b"));
    // A set with one name shows that the start callback and the cancel check both ran on the
    // trasher's thread, not on the caller's.
    EXPECT_THAT(threads, ElementsAre("orlet.trasher"));
    EXPECT_EQ(pathsOf(report.moved), (std::vector<std::string>{b.url, a.url, folder}));
    // The id given twice ran twice: the second time its item was gone.
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].path, busy.url);
    EXPECT_EQ(report.skipped[1].path, b.url);
    EXPECT_EQ(report.skipped[1].reason, "Already gone");

    EXPECT_EQ(session.item(a.id), std::nullopt);
    EXPECT_EQ(session.item(b.id), std::nullopt);
    // This id was not in the run; it is gone because its path equals the moved folder's.
    EXPECT_EQ(session.item(fromTidy.id), std::nullopt);
    EXPECT_EQ(session.item(busy.id), busy);
}

TEST(DeletionSession, EachRunHasItsOwnSessionIdentifier)
{
    Fixture f;
    DeletionSession session(f.trasher);
    const auto first = session.run({"map:/unknown"}, {}, [] { return false; });
    const auto second = session.run({}, {}, [] { return false; });
    // 36 is the length of a UUID in text form: 32 digits and 4 hyphens.
    EXPECT_EQ(first.sessionID.size(), 36u);
    EXPECT_NE(first.sessionID, second.sessionID);
    // The fixture's clock stands still unless a test moves it, so start and finish are equal.
    EXPECT_EQ(first.startedAt, f.clock);
    EXPECT_EQ(first.finishedAt, f.clock);
    EXPECT_TRUE(first.moved.empty() && first.skipped.empty());
    EXPECT_FALSE(first.cancelled || first.journalFailed || first.stoppedForMismatch);

    // Every journal entry of a run carries the report's identifier.
    session.registerItems({f.item(f.file("a"))});
    // An identifier is built from module and path alone, so a second item made for the same file
    // finds the registered one.
    const auto third = session.run({f.item(f.home / "Documents/a").id}, {}, [] { return false; });
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].sessionID, third.sessionID);
}

TEST(DeletionSession, TheCompletionFormReturnsAtOnceAndReportsOnTheTrashersThread)
{
    Fixture f;
    const auto a = f.item(f.file("a"));
    DeletionSession session(f.trasher);
    session.registerItems({a});

    std::promise<void> release;
    // A shared_future can be copied into the callback; a plain future would make the lambda
    // move-only.
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::pair<DeletionReport, std::string>> done;
    session.run(
        {a.id}, [released](std::int64_t, const DeletionItem&) { released.wait(); }, [] { return false; },
        [&done](DeletionReport report) { done.set_value({std::move(report), platform::currentThreadName()}); });

    // The trasher waits inside the first item while the session serves other calls; an item
    // registered meanwhile under another id with the moving path is forgotten with it.
    auto sameFile = a;
    sameFile.id = "largeOld:" + a.url + "#other";
    session.registerItems({sameFile});
    // The move is still held back by the callback, so nothing has been forgotten yet.
    EXPECT_EQ(session.item(a.id), a);
    release.set_value();

    // Waits for the completion callback, which also keeps the captured promise alive long enough.
    // The checks below rely on the session forgetting moved items before it reports.
    auto [report, thread] = done.get_future().get();
    EXPECT_EQ(thread, "orlet.trasher");
    EXPECT_EQ(pathsOf(report.moved), std::vector<std::string>{a.url});
    EXPECT_EQ(session.item(a.id), std::nullopt);
    EXPECT_EQ(session.item(sameFile.id), std::nullopt);
}

} // namespace
} // namespace OrletCore
