#pragma once

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace VeltraneOrletTest {

// The calls of a fake background job, which the test lets return by hand. Each call records what
// it was given and the thread it ran on, then waits on that thread until the test releases it.
template <typename Input>
class SteppedJob {
public:
    SteppedJob() = default;
    SteppedJob(const SteppedJob&) = delete;
    SteppedJob& operator=(const SteppedJob&) = delete;

    // On the job's thread: records the call and waits for its release.
    void enter(Input input)
    {
        std::unique_lock guard(lock_);
        const std::size_t index = calls_.size();
        calls_.push_back({std::move(input), OrletCore::platform::currentThreadName(), false});
        changed_.notify_all();
        changed_.wait(guard, [&] { return releasedAll_ || calls_[index].released; });
    }

    // Lets call `index` (counted from 0) return.
    void release(std::size_t index)
    {
        std::lock_guard guard(lock_);
        calls_.at(index).released = true;
        changed_.notify_all();
    }
    // Lets every call, present and future, return at once.
    void releaseAll()
    {
        std::lock_guard guard(lock_);
        releasedAll_ = true;
        changed_.notify_all();
    }

    std::size_t calls()
    {
        std::lock_guard guard(lock_);
        return calls_.size();
    }
    Input input(std::size_t index)
    {
        std::lock_guard guard(lock_);
        return calls_.at(index).input;
    }
    std::string thread(std::size_t index)
    {
        std::lock_guard guard(lock_);
        return calls_.at(index).thread;
    }

    // Runs the main thread's events until `count` calls have come.
    bool waitForCalls(std::size_t count)
    {
        return waitUntil([&] { return calls() >= count; });
    }

private:
    struct Call {
        Input input;
        std::string thread;
        bool released;
    };

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    bool releasedAll_ = false;
};

} // namespace VeltraneOrletTest
