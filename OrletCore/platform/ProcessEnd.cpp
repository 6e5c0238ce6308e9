#include "OrletCore/platform/ProcessEnd.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace OrletCore::platform::ProcessEnd {
namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t underWay = 0; // whole steps on every thread
    bool closed = false;
};

// Made once and never destroyed: threads reach it up to the process's last moment.
Gate& gate()
{
    static Gate* const made = new Gate;
    return *made;
}

// The whole steps of the calling thread: a step within one of its own goes on after the end began,
// as the end waits for the outer one.
thread_local std::int64_t ownSteps = 0;

} // namespace

WholeStep::WholeStep()
{
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    if (ownSteps == 0) g.changed.wait(lock, [&] { return !g.closed; });
    ++g.underWay;
    ++ownSteps;
}

WholeStep::~WholeStep()
{
    Gate& g = gate();
    {
        const std::lock_guard lock(g.mutex);
        --g.underWay;
        --ownSteps;
    }
    g.changed.notify_all();
}

void begin()
{
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    g.closed = true;
    g.changed.wait(lock, [&] { return g.underWay == ownSteps; });
}

void now(int status)
{
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) awaitTheEnd();
    begin();
    std::fflush(nullptr);
    std::_Exit(status);
}

void awaitTheEnd()
{
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace OrletCore::platform::ProcessEnd
