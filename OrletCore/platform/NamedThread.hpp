#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <pthread.h>

namespace OrletCore::platform {

// A thread with a name and a stack size. The kernel keeps only 15 bytes of a name, so the name is
// cut for the kernel and kept whole in a thread-local that `currentThreadName()` reads.
class NamedThread {
public:
    static constexpr std::size_t defaultStack = 0; // the platform's default stack size

    NamedThread() = default;
    NamedThread(std::string name, std::size_t stackBytes, std::function<void()> body);
    NamedThread(NamedThread&& other) noexcept;
    NamedThread& operator=(NamedThread&& other) noexcept;
    NamedThread(const NamedThread&) = delete;
    NamedThread& operator=(const NamedThread&) = delete;
    ~NamedThread(); // a thread must be joined or detached before its handle goes

    bool joinable() const { return joinable_; }
    void join();
    void detach();

    // Starts a thread that nobody joins; it ends when its body ends.
    static void spawnDetached(std::string name, std::size_t stackBytes, std::function<void()> body);
    // Destroys `value` on a thread that nobody joins, so that whoever hands it over does not wait
    // for what its destruction gives back.
    template <typename T>
    static void destroyDetached(std::string name, T value)
    {
        auto held = std::make_shared<T>(std::move(value));
        spawnDetached(std::move(name), defaultStack, [held = std::move(held)]() mutable { held.reset(); });
    }

private:
    pthread_t handle_{};
    bool joinable_ = false;
};

// The full name given to the calling thread, or "" for a thread not started here.
const std::string& currentThreadName();

// The name the kernel holds for the calling thread (at most 15 bytes).
std::string kernelThreadName();

// The kernel's form of a thread name: at most 15 bytes, never cutting a UTF-8 sequence.
std::string kernelName(const std::string& name);

// The processors this process may run on.
unsigned processorCount();

} // namespace OrletCore::platform
