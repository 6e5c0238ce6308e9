#pragma once

#include "OrletCore/platform/NamedThread.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace OrletCore::platform {

// How a team's or side thread's threads take their turns on a processor: as the scheduler gives
// them, or short ones (`ShortTimeSlices`), for threads whose caller waits on each of their jobs.
enum class TimeSlices : bool { usual, brief };

// Calls `body(i)` once for every i below `count`, on the calling thread and up to `threads` − 1
// helper threads named `threadName`; each thread takes `chunk` indices at a time. Returns when
// every call has returned. Each call must touch only what belongs to its own index, so the result
// does not depend on the spread. With one thread, or work for only one chunk, it runs inline.
void forEachIndexInParallel(const std::string& threadName, std::size_t count, std::size_t threads, std::size_t chunk,
                            const std::function<void(std::size_t)>& body);

// Threads kept for a series of such loops, so that each loop neither starts nor ends threads: a
// thread's start and end cost more than a short loop, and every end makes the kernel flush the
// other threads' address caches. The threads start with the first loop that needs them.
class ParallelTeam {
public:
    // `threads` counts the calling thread; with one there are no helpers and loops run inline.
    ParallelTeam(std::string threadName, std::size_t threads, TimeSlices slices = TimeSlices::usual);
    ParallelTeam(const ParallelTeam&) = delete;
    ParallelTeam& operator=(const ParallelTeam&) = delete;
    ~ParallelTeam();

    // The team of the process's large trees, one thread per processor, kept until the process
    // ends: a scan then neither starts nor ends a thread of its own after its walk. Callers on
    // several threads take turns, a loop at a time.
    static ParallelTeam& shared();
    // A team of one, shared as well: its loops run inline on each caller and touch nothing else.
    static ParallelTeam& alone();

    std::size_t size() const { return threads_; }
    // How many helper threads this team has started: none before its first loop that spreads, then
    // as many as the widest loop so far has needed (size() − 1 once a loop used the whole team),
    // however many loops follow.
    std::size_t startedThreads() const;
    // The same for every team of the process together, and every side thread.
    static std::uint64_t threadsStartedByEveryTeam();

    // As forEachIndexInParallel, on the team's threads and the calling one. A loop that another
    // thread runs on the team meanwhile is finished first. A helper that wakes only after the
    // loop's last index was taken stays out of it, so a helper kept from running by a busy
    // machine never holds the loop up.
    void forEachIndex(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& body);
    // The same on at most `threads` of the team's threads, the caller's included: only as many
    // helpers are woken, and the others sleep on. With one thread the loop runs inline.
    void forEachIndex(std::size_t count, std::size_t chunk, std::size_t threads,
                      const std::function<void(std::size_t)>& body);

private:
    void help();
    void work();

    const std::string threadName_;
    const std::size_t threads_;
    const TimeSlices slices_;
    std::mutex caller_; // held by the thread whose loop the team runs
    mutable std::mutex mutex_;
    std::condition_variable started_, finished_;
    std::vector<NamedThread> helpers_; // changed only by the caller of a loop, under both locks
    std::uint64_t generation_ = 0; // one per loop
    bool open_ = false;            // helpers may still join the current loop
    std::size_t places_ = 0;       // how many more helpers may join it
    std::size_t busy_ = 0;         // helpers in the current loop
    bool stopping_ = false;
    const std::function<void(std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0;
    std::size_t chunk_ = 1;
    std::atomic<std::size_t> next_{0};
};

// A thread kept for one job at a time that runs beside the caller's own work, so that a short
// job done again and again starts no thread of its own. It starts with its first job.
class SideThread {
public:
    explicit SideThread(std::string threadName, TimeSlices slices = TimeSlices::usual)
        : threadName_(std::move(threadName)), slices_(slices)
    {
    }
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread();

    // Runs `own` on the calling thread and `beside` on the kept one at the same time; returns when
    // both have returned. Callers on several threads take turns.
    void runBeside(const std::function<void()>& own, const std::function<void()>& beside);

private:
    void serve();

    const std::string threadName_;
    const TimeSlices slices_;
    std::mutex caller_; // held by the thread whose job runs
    std::mutex mutex_;
    std::condition_variable changed_;
    NamedThread thread_;
    const std::function<void()>* job_ = nullptr; // the job handed over and not yet done
    bool stopping_ = false;
};

} // namespace OrletCore::platform
