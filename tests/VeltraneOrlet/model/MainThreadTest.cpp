// The door back to the main thread: what a worker hands back runs there, in the order it came,
// only while its receiver lives.

#include "VeltraneOrlet/model/MainThread.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/HeldQueue.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace VeltraneOrlet;
using VeltraneOrletTest::HeldQueue;

// The hand-backs change `seen` and the test reads it with no lock. That holds only because the
// jobs and the checks run on one thread, never on the worker.
struct Counter : QObject {
    std::vector<int> seen;
};

TEST(MainThread, AHandBackRunsOnlyWhileItsReceiverLives)
{
    HeldQueue held;
    auto kept = std::make_unique<Counter>();
    auto gone = std::make_unique<Counter>();
    // Both receivers are made here, while their objects live. The worker gets only these handles
    // and never touches the objects themselves.
    const MainThread::Receiver<Counter> toKept(*kept, held.queue()), toGone(*gone, held.queue());
    bool goneRan = false;
    std::thread worker([&] {
        MainThread::post(toKept, [](Counter& counter) { counter.seen.push_back(1); });
        MainThread::post(toGone, [&goneRan](Counter&) { goneRan = true; });
        MainThread::post(toKept, [](Counter& counter) { counter.seen.push_back(2); });
    });
    // Joining first means all three posts are done, so the count of 3 cannot race with the worker.
    worker.join();
    ASSERT_EQ(held.size(), 3u);

    // The object dies while its job is still held, which is the case under test.
    gone.reset();
    // Index 2 is the third job, which pushes 2. The rest then run and the first pushes 1, hence
    // {2, 1}.
    held.run(2); // released out of order: the later job first
    held.runAll();
    EXPECT_EQ(kept->seen, (std::vector{2, 1}));
    EXPECT_FALSE(goneRan) << "the receiver went before its job ran";
}

TEST(MainThread, TheApplicationQueueRunsHandBacksOnTheMainThreadInOrder)
{
    Counter counter;
    const MainThread::Receiver<Counter> receiver(counter, MainThread::applicationQueue());
    // Each job holds its own share of this vector, so a job can write to it however late it runs.
    auto threads = std::make_shared<std::vector<bool>>();
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            MainThread::post(receiver, [i, threads](Counter& c) {
                c.seen.push_back(i);
                threads->push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            });
    });
    // The main thread is blocked here and handles no events, so the jobs pile up until `waitUntil`
    // below lets them run.
    worker.join();
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return counter.seen.size() == 50; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(counter.seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(*threads, std::vector<bool>(50, true));
}

} // namespace
