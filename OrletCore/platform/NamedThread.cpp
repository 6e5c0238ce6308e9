/*
 * Starts pthreads that carry a name, and keeps track of whether each handle still has to be joined
 * or detached. The name and body travel to the new thread in a heap-allocated Start, which that
 * thread takes over and frees before it runs the body. Moving a NamedThread hands on the duty to
 * join or detach, and the checks catch a handle that is dropped or overwritten with that duty
 * open.
 */
#include "OrletCore/platform/NamedThread.hpp"

#include "OrletCore/support/Check.hpp"

#include <sched.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace OrletCore::platform {
namespace {

thread_local std::string fullThreadName;

struct Start {
    std::string name;
    std::function<void()> body;
};

void* threadMain(void* argument)
{
    std::unique_ptr<Start> start(static_cast<Start*>(argument));
    fullThreadName = std::move(start->name);
    pthread_setname_np(pthread_self(), kernelName(fullThreadName).c_str());
    auto body = std::move(start->body);
    start.reset();
    body();
    return nullptr;
}

pthread_t startThread(std::string name, std::size_t stackBytes, std::function<void()> body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackBytes != NamedThread::defaultStack) pthread_attr_setstacksize(&attributes, stackBytes);
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    pthread_t handle{};
    const int error = pthread_create(&handle, &attributes, threadMain, start.get());
    pthread_attr_destroy(&attributes);
    ORLET_CHECK(error == 0, "could not start a thread");
    // The thread may already have freed the Start by now; release only forgets the pointer and
    // does not read through it.
    start.release(); // the thread owns it now
    return handle;
}

} // namespace

NamedThread::NamedThread(std::string name, std::size_t stackBytes, std::function<void()> body)
    : handle_(startThread(std::move(name), stackBytes, std::move(body))), joinable_(true)
{
}

NamedThread::NamedThread(NamedThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false))
{
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept
{
    ORLET_CHECK(!joinable_, "a running thread's handle was overwritten");
    handle_ = other.handle_;
    joinable_ = std::exchange(other.joinable_, false);
    return *this;
}

NamedThread::~NamedThread()
{
    ORLET_CHECK(!joinable_, "a thread was neither joined nor detached");
}

void NamedThread::join()
{
    ORLET_CHECK(joinable_, "join of a thread that is not joinable");
    pthread_join(handle_, nullptr);
    joinable_ = false;
}

void NamedThread::detach()
{
    ORLET_CHECK(joinable_, "detach of a thread that is not joinable");
    pthread_detach(handle_);
    joinable_ = false;
}

void NamedThread::spawnDetached(std::string name, std::size_t stackBytes, std::function<void()> body)
{
    // detach clears joinable_, so the temporary passes its destructor's check.
    NamedThread(std::move(name), stackBytes, std::move(body)).detach();
}

const std::string& currentThreadName()
{
    return fullThreadName;
}

std::string kernelThreadName()
{
    // Room for 15 bytes and the closing null.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

std::string kernelName(const std::string& name)
{
    // With 14 ASCII letters and a two-byte "é", the size is 16 and the cut starts at 15, on the
    // second byte of "é"; it steps back to 14 and the whole character goes.
    std::size_t cut = name.size() < 15 ? name.size() : 15;
    // Step back over continuation bytes so a multi-byte character is never split.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

unsigned processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors this thread may use. The call fails when the
    // kernel's mask does not fit in cpu_set_t, and hardware_concurrency may return 0, hence the
    // two fallbacks.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

} // namespace OrletCore::platform
