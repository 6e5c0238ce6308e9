#pragma once

#include "OrletCore/platform/NamedThread.hpp"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// Runs a long file-system job on a fresh thread with a name of the caller's choosing, so that it
// never blocks the main thread or a shared pool. The job cannot fail: whatever can go wrong is part
// of the value it returns. Nothing stops a job once started; a job that must be stoppable polls a
// cancellation flag of its own.
namespace OrletCore::BlockingWork {

// Starts `job` on a new thread named `name` with the platform's default stack and returns at once;
// when the job returns, `completion` receives its value on that same thread, exactly once.
template <typename Job, typename Completion>
void run(std::string name, Job job, Completion completion)
{
    using Value = std::invoke_result_t<Job&>;
    static_assert(!std::is_void_v<Value>, "a blocking job returns a value");
    static_assert(std::is_invocable_v<Completion&, Value&&>, "the completion takes the job's value");
    // Held by a shared pointer so that jobs and completions may own what cannot be copied.
    auto work = std::make_shared<std::pair<Job, Completion>>(std::move(job), std::move(completion));
    platform::NamedThread::spawnDetached(std::move(name), platform::NamedThread::defaultStack,
                                         [work] { work->second(work->first()); });
}

// The same, for a caller that may block: waits for the job's thread and returns its value.
template <typename Job>
std::invoke_result_t<Job&> runAndWait(std::string name, Job job)
{
    using Value = std::invoke_result_t<Job&>;
    std::promise<Value> promise;
    std::future<Value> value = promise.get_future();
    // The promise goes with the job's thread, so it outlives its own last use there.
    run(std::move(name), std::move(job),
        [promise = std::move(promise)](Value&& v) mutable { promise.set_value(std::move(v)); });
    return value.get();
}

} // namespace OrletCore::BlockingWork
