#pragma once

#include "VeltraneOrlet/model/MainThread.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VeltraneOrletTest {

// A main-thread queue that the test holds: what worker threads hand back waits in it, in the
// order it came, until the test runs it, in any order, on the main thread.
class HeldQueue {
public:
    // The queue to put in an environment; it keeps the jobs for this object.
    VeltraneOrlet::MainThread::Queue queue() const
    {
        return [jobs = jobs_](std::function<void()> job) {
            std::lock_guard guard(jobs->lock);
            jobs->waiting.push_back(std::move(job));
        };
    }

    std::size_t size() const
    {
        std::lock_guard guard(jobs_->lock);
        return jobs_->waiting.size();
    }
    // Runs the main thread's events until `count` jobs wait.
    bool waitFor(std::size_t count) const
    {
        return waitUntil([&] { return size() >= count; });
    }

    // Runs the job that came `index`-th among those still waiting (counted from 0), and takes it
    // out of the queue.
    void run(std::size_t index)
    {
        std::function<void()> job;
        {
            std::lock_guard guard(jobs_->lock);
            job = std::move(jobs_->waiting.at(index));
            jobs_->waiting.erase(jobs_->waiting.begin() + static_cast<std::ptrdiff_t>(index));
        }
        job();
    }
    // Runs every job that waits, in the order they came, and those they hand in meanwhile.
    void runAll()
    {
        while (size() > 0) run(0);
    }

private:
    struct Jobs {
        std::mutex lock;
        std::vector<std::function<void()>> waiting;
    };
    std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
};

} // namespace VeltraneOrletTest
