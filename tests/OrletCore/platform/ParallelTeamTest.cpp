#include "OrletCore/platform/Parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace OrletCore::platform;

// Loop after loop on the same threads, each index is visited exactly once, and a loop returns only
// when every one of its calls has returned.
TEST(ParallelTeam, EveryLoopVisitsEachIndexOnce)
{
    ParallelTeam team("orlet.test-team", 4);
    ASSERT_EQ(team.size(), 4u);
    struct Loop {
        std::size_t count;
        std::size_t chunk;
    };
    for (const Loop loop : {Loop{0, 1}, Loop{1, 1}, Loop{3, 8}, Loop{1000, 1}, Loop{10'000, 7}, Loop{257, 256}}) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            std::vector<std::atomic<int>> visits(loop.count);
            team.forEachIndex(loop.count, loop.chunk, [&](std::size_t i) { visits[i].fetch_add(1); });
            for (std::size_t i = 0; i < loop.count; ++i)
                ASSERT_EQ(visits[i].load(), 1) << "index " << i << " of " << loop.count << ", chunk " << loop.chunk;
        }
    }
}

TEST(ParallelTeam, UsesItsOwnThreadsAndTheCaller)
{
    ParallelTeam team("orlet.test-team", 3);
    std::mutex mutex;
    std::set<std::string> names;
    std::atomic<int> waiting{3};
    // Every call waits for two others, so the loop can end only with three threads in it.
    team.forEachIndex(3, 1, [&](std::size_t) {
        {
            const std::lock_guard lock(mutex);
            names.insert(currentThreadName());
        }
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
    });
    EXPECT_EQ(names, (std::set<std::string>{"", "orlet.test-team"}));
}

// Loops that run inline start nothing; the first loop that spreads starts every helper, and no
// loop after it starts another.
TEST(ParallelTeam, StartsItsThreadsOnceWithTheFirstLoopThatSpreads)
{
    ParallelTeam team("orlet.test-team", 4);
    const std::uint64_t before = ParallelTeam::threadsStartedByEveryTeam();
    std::atomic<int> visits{0};
    team.forEachIndex(2, 8, [&](std::size_t) { visits.fetch_add(1); }); // one chunk: inline
    EXPECT_EQ(team.startedThreads(), 0u);
    for (int loop = 0; loop < 200; ++loop) team.forEachIndex(64, 1, [&](std::size_t) { visits.fetch_add(1); });
    EXPECT_EQ(visits.load(), 2 + 200 * 64);
    EXPECT_EQ(team.startedThreads(), 3u);
    EXPECT_EQ(ParallelTeam::threadsStartedByEveryTeam() - before, 3u);
}

// A loop given fewer threads than the team has runs on exactly that many, the caller's included,
// and the team starts only the helpers that its widest loop so far has needed.
TEST(ParallelTeam, ALoopGivenFewerThreadsRunsOnThatManyAndStartsNoMore)
{
    ParallelTeam team("orlet.test-team", 6);
    std::size_t widest = 1;
    for (const std::size_t threads : {1, 3, 2, 5, 9, 4}) {
        SCOPED_TRACE(threads);
        const std::size_t used = std::min<std::size_t>(threads, team.size());
        for (int loop = 0; loop < 20; ++loop) {
            std::mutex mutex;
            std::set<std::thread::id> ids;
            std::atomic<std::size_t> arrived{0};
            std::atomic<bool> tooFew{false};
            // Every call waits until `used` calls are under way, so the loop ends only with that
            // many threads in it.
            team.forEachIndex(used, 1, threads, [&](std::size_t) {
                {
                    const std::lock_guard lock(mutex);
                    ids.insert(std::this_thread::get_id());
                }
                arrived.fetch_add(1);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (arrived.load() < used && !tooFew) {
                    if (std::chrono::steady_clock::now() > giveUp) tooFew = true;
                    std::this_thread::yield();
                }
            });
            ASSERT_FALSE(tooFew) << "loop " << loop << ": fewer threads came than it was given";
            ASSERT_EQ(ids.size(), used) << "loop " << loop;
            std::vector<std::atomic<int>> visits(3000);
            team.forEachIndex(visits.size(), 3, threads, [&](std::size_t i) { visits[i].fetch_add(1); });
            for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i].load(), 1) << "index " << i;
        }
        widest = std::max(widest, used);
        EXPECT_EQ(team.startedThreads(), widest - 1);
    }
}

TEST(ParallelTeam, AloneRunsInlineOnTheCaller)
{
    ParallelTeam team("orlet.test-team", 1);
    EXPECT_EQ(team.size(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    team.forEachIndex(5, 2, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// Callers on several threads share one team: each caller's loops visit their own indices exactly
// once, and no loop sees another's calls.
TEST(ParallelTeam, SharedTeamTakesCallersInTurn)
{
    ParallelTeam& team = ParallelTeam::shared();
    EXPECT_EQ(&team, &ParallelTeam::shared());
    EXPECT_EQ(team.size(), std::max(processorCount(), 1u));
    constexpr std::size_t count = 5000;
    std::vector<std::thread> callers;
    std::vector<std::string> failures(4);
    for (std::size_t c = 0; c < failures.size(); ++c)
        callers.emplace_back([&, c] {
            for (int loop = 0; loop < 50; ++loop) {
                std::vector<std::atomic<int>> visits(count);
                team.forEachIndex(count, 16, [&](std::size_t i) { visits[i].fetch_add(1); });
                for (std::size_t i = 0; i < count && failures[c].empty(); ++i)
                    if (visits[i].load() != 1) failures[c] = "index " + std::to_string(i) + " of loop " + std::to_string(loop);
            }
        });
    for (std::thread& t : callers) t.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

// The side job runs on the kept thread while the caller's own runs, job after job on the same
// thread, which starts once.
TEST(SideThread, RunsEachJobBesideTheCallersOwnOnOneKeptThread)
{
    SideThread side("orlet.test-side");
    const std::uint64_t before = ParallelTeam::threadsStartedByEveryTeam();
    std::set<std::thread::id> sideThreads;
    for (int job = 0; job < 5; ++job) {
        std::atomic<bool> sideRunning{false}, ownSawIt{false};
        std::thread::id own, beside;
        side.runBeside(
            [&] {
                own = std::this_thread::get_id();
                // Waits for the side job, which could not start if the two ran one after the other.
                for (int tries = 0; tries < 5000 && !sideRunning; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ownSawIt = sideRunning.load();
            },
            [&] {
                beside = std::this_thread::get_id();
                sideRunning = true;
            });
        EXPECT_TRUE(ownSawIt) << "job " << job;
        EXPECT_EQ(own, std::this_thread::get_id());
        EXPECT_NE(beside, std::this_thread::get_id());
        sideThreads.insert(beside);
    }
    EXPECT_EQ(sideThreads.size(), 1u);
    EXPECT_EQ(ParallelTeam::threadsStartedByEveryTeam() - before, 1u);
}

} // namespace
