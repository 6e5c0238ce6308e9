#include "OrletCore/platform/Parallel.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

namespace OrletCore::platform {

void forEachIndexInParallel(const std::string& threadName, std::size_t count, std::size_t threads, std::size_t chunk,
                            const std::function<void(std::size_t)>& body)
{
    // A team for this one loop, of no more threads than there are chunks.
    const std::size_t chunks = (count + std::max<std::size_t>(chunk, 1) - 1) / std::max<std::size_t>(chunk, 1);
    ParallelTeam(threadName, std::min(threads, chunks)).forEachIndex(count, chunk, body);
}

ParallelTeam::ParallelTeam(const std::string& threadName, std::size_t threads)
{
    helpers_.reserve(threads > 1 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t)
        helpers_.emplace_back(threadName, NamedThread::defaultStack, [this] { help(); });
}

ParallelTeam& ParallelTeam::shared()
{
    // Never destroyed: its threads sleep between loops, and the process's end takes them away
    // without waiting for each to end.
    static ParallelTeam* const team = new ParallelTeam("orlet.team", processorCount());
    return *team;
}

ParallelTeam& ParallelTeam::alone()
{
    static ParallelTeam* const team = new ParallelTeam("orlet.team", 1);
    return *team;
}

ParallelTeam::~ParallelTeam()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (auto& helper : helpers_) helper.join();
}

void ParallelTeam::forEachIndex(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& body)
{
    chunk = std::max<std::size_t>(chunk, 1);
    if (helpers_.empty() || count <= chunk) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    const std::lock_guard turn(caller_);
    {
        const std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        busy_ = helpers_.size();
        ++generation_;
    }
    started_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return busy_ == 0; });
    body_ = nullptr;
}

void ParallelTeam::work()
{
    for (;;) {
        const std::size_t start = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (start >= count_) return;
        const std::size_t end = std::min(count_, start + chunk_);
        for (std::size_t i = start; i < end; ++i) (*body_)(i);
    }
}

void ParallelTeam::help()
{
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        lock.unlock();
        work();
        lock.lock();
        if (--busy_ == 0) finished_.notify_one();
    }
}

} // namespace OrletCore::platform
