/*
 * Spreads index loops over kept helper threads and runs single jobs beside a caller's own work. A
 * loop's caller publishes the body and its bounds under mutex_, wakes helpers, then takes chunks
 * through the same work() as they do, with next_ handing out the indices. It closes the loop and
 * waits for the helpers that joined, so the borrowed body outlives its use. SideThread hands over
 * a job pointer in a similar way, and its return to null means done. Where both locks are taken,
 * caller_ comes first.
 */
#include "OrletCore/platform/Parallel.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Scheduling.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace OrletCore::platform {

void forEachIndexInParallel(const std::string& threadName, std::size_t count, std::size_t threads, std::size_t chunk,
                            const std::function<void(std::size_t)>& body)
{
    // A team for this one loop, of no more threads than there are chunks.
    const std::size_t chunks = (count + std::max<std::size_t>(chunk, 1) - 1) / std::max<std::size_t>(chunk, 1);
    // The temporary team ends with this statement, and its destructor joins the helpers.
    ParallelTeam(threadName, std::min(threads, chunks)).forEachIndex(count, chunk, body);
}

namespace {

std::atomic<std::uint64_t> threadsStarted{0};

} // namespace

ParallelTeam::ParallelTeam(std::string threadName, std::size_t threads, TimeSlices slices)
    : threadName_(std::move(threadName)), threads_(std::max<std::size_t>(threads, 1)), slices_(slices)
{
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

std::size_t ParallelTeam::startedThreads() const
{
    const std::lock_guard lock(mutex_);
    return helpers_.size();
}

std::uint64_t ParallelTeam::threadsStartedByEveryTeam()
{
    return threadsStarted.load();
}

void ParallelTeam::forEachIndex(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& body)
{
    forEachIndex(count, chunk, threads_, body);
}

void ParallelTeam::forEachIndex(std::size_t count, std::size_t chunk, std::size_t threads,
                                const std::function<void(std::size_t)>& body)
{
    chunk = std::max<std::size_t>(chunk, 1);
    // 10 indices in chunks of 4 make 2 + 1 = 3 chunks, so at most 2 helpers join the caller.
    const std::size_t chunks = count / chunk + (count % chunk != 0);
    const std::size_t wanted = std::min({threads, threads_, chunks}); // the caller's thread included
    // Returns before any lock is taken; an empty loop has 0 chunks and ends here too.
    if (wanted <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    const std::size_t helpers = wanted - 1;
    // Held until the loop is over, so a body must not start another spreading loop on this team:
    // it would wait for its own loop to end.
    const std::lock_guard turn(caller_);
    if (helpers_.size() < helpers) {
        std::vector<NamedThread> more;
        more.reserve(helpers - helpers_.size());
        for (std::size_t t = helpers_.size(); t < helpers; ++t)
            more.emplace_back(threadName_, NamedThread::defaultStack, [this] { help(); });
        threadsStarted.fetch_add(more.size());
        const std::lock_guard lock(mutex_);
        for (NamedThread& thread : more) helpers_.push_back(std::move(thread));
    }
    {
        const std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        places_ = helpers;
        // The new number makes the wait's condition true even for a helper that was not yet
        // waiting when the notification came.
        ++generation_;
    }
    // Only as many helpers are woken as may join; one that wakes anyway finds no place and sleeps on.
    if (helpers == helpers_.size()) {
        started_.notify_all();
    } else {
        for (std::size_t h = 0; h < helpers; ++h) started_.notify_one();
    }
    work();
    std::unique_lock lock(mutex_);
    open_ = false; // every index is taken: a helper that comes now has nothing to do
    // Once the loop is closed, busy_ can only fall; at 0 no helper still uses the body, and their
    // writes are visible through mutex_.
    finished_.wait(lock, [&] { return busy_ == 0; });
    body_ = nullptr;
}

void ParallelTeam::work()
{
    for (;;) {
        // Relaxed is enough, as this only has to give each thread a different start; mutex_ orders
        // the rest. With chunks of 4, starts 0, 4 and 8 cover 10 indices, and 12 ends the loop.
        const std::size_t start = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (start >= count_) return;
        const std::size_t end = std::min(count_, start + chunk_);
        for (std::size_t i = start; i < end; ++i) (*body_)(i);
    }
}

void ParallelTeam::help()
{
    std::optional<ShortTimeSlices> turns;
    if (slices_ == TimeSlices::brief) turns.emplace();
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        // Noted even when no place is left, or the wait's condition would stay true and the helper
        // would spin.
        seen = generation_;
        if (!open_ || places_ == 0) continue;
        --places_;
        ++busy_;
        lock.unlock();
        work();
        lock.lock();
        // While the loop is open, the caller is not waiting yet and will check busy_ itself.
        if (--busy_ == 0 && !open_) finished_.notify_one();
    }
}

SideThread::~SideThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SideThread::runBeside(const std::function<void()>& own, const std::function<void()>& beside)
{
    const std::lock_guard turn(caller_);
    {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            thread_ = NamedThread(threadName_, NamedThread::defaultStack, [this] { serve(); });
            threadsStarted.fetch_add(1);
        }
        job_ = &beside;
    }
    changed_.notify_all();
    own();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return job_ == nullptr; });
}

void SideThread::serve()
{
    std::optional<ShortTimeSlices> turns;
    if (slices_ == TimeSlices::brief) turns.emplace();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || job_ != nullptr; });
        if (job_ == nullptr) return; // stopping, with nothing handed over
        lock.unlock();
        (*job_)();
        lock.lock();
        // Cleared only after the job has returned, as null is what runBeside waits for before it
        // lets go of the borrowed function.
        job_ = nullptr;
        changed_.notify_all();
    }
}

} // namespace OrletCore::platform
