/*
 * Checks that a job runs on a new thread with the given name, that its completion runs there too,
 * and that the waiting form hands the job's value back to the caller. Promises and futures bring
 * results from the job threads to the test.
 */
#include "OrletCore/paths/BlockingWork.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {
using namespace OrletCore;

TEST(BlockingWork, RunsOnAFreshNamedThreadAndDeliversTheValueThere)
{
    std::promise<std::pair<std::string, std::string>> delivered;
    const auto caller = std::this_thread::get_id();
    BlockingWork::run(
        "orlet.trash-size",
        [caller] {
            EXPECT_NE(std::this_thread::get_id(), caller);
            return platform::currentThreadName();
        },
        [&delivered](std::string jobThread) {
            delivered.set_value({jobThread, platform::currentThreadName()});
        });
    // get() holds the test until the completion has stored the pair, which the completion reaches
    // by reference.
    const auto [jobThread, completionThread] = delivered.get_future().get();
    EXPECT_EQ(jobThread, "orlet.trash-size");
    EXPECT_EQ(completionThread, "orlet.trash-size");
}

TEST(BlockingWork, WaitingFormReturnsTheValueIncludingAnAbsentOne)
{
    EXPECT_EQ(BlockingWork::runAndWait("orlet.apps", [] { return platform::currentThreadName(); }), "orlet.apps");
    EXPECT_EQ(BlockingWork::runAndWait("orlet.trash-size", [] { return std::optional<std::uint64_t>{}; }), std::nullopt);
    // Jobs and values that cannot be copied.
    auto owned = std::make_unique<int>(7);
    // Moving p out of the capture needs a mutable job, and any copy of the job or its value would
    // fail to compile.
    EXPECT_EQ(*BlockingWork::runAndWait("orlet.tidy", [p = std::move(owned)]() mutable { return std::move(p); }), 7);
}

TEST(BlockingWork, TwoJobsOfOneNameRunAtTheSameTime)
{
    // Each job waits until both have started: only two threads at once can finish.
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    // Waiting releases the lock, so the second job can raise started to 2 and wake the first. If
    // the jobs ran one after another, the first would return false after 10 seconds instead of
    // hanging.
    const auto job = [&] {
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return started == 2; });
    };
    std::promise<bool> first, second;
    BlockingWork::run("orlet.large-old", job, [&](bool both) { first.set_value(both); });
    BlockingWork::run("orlet.large-old", job, [&](bool both) { second.set_value(both); });
    EXPECT_TRUE(first.get_future().get());
    EXPECT_TRUE(second.get_future().get());
}

} // namespace
