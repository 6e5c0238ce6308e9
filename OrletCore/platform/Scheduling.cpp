#include "OrletCore/platform/Scheduling.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

namespace OrletCore::platform {
namespace {

// The kernel's scheduling attributes of a thread (sched_setattr(2)), which the C library does not
// declare.
struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0; // for the fair policies, the turn asked for; 0 for the scheduler's own
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
    std::uint32_t utilizationMin = 0;
    std::uint32_t utilizationMax = 0;
};

constexpr std::uint64_t resetOnFork = 0x01; // SCHED_FLAG_RESET_ON_FORK

std::optional<SchedulingAttributes> attributesOfThisThread()
{
    SchedulingAttributes attributes;
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return std::nullopt;
    return attributes;
}

// Asks for `runtime` as the calling thread's turn, its policy and priority kept; only for the fair
// policies, the ones that take turns.
bool askForTurn(std::uint64_t runtime)
{
    auto attributes = attributesOfThisThread();
    if (!attributes || (attributes->policy != SCHED_OTHER && attributes->policy != SCHED_BATCH)) return false;
    attributes->size = sizeof(SchedulingAttributes);
    attributes->flags &= resetOnFork;
    attributes->runtime = runtime;
    attributes->deadline = attributes->period = 0;
    return ::syscall(SYS_sched_setattr, 0, &*attributes, 0) == 0;
}

} // namespace

std::optional<unsigned> runnableThreads()
{
    // "0.52 0.58 0.59 3/1190 12345": the load averages, then the threads runnable now and the
    // threads there are.
    const auto fd = openForReading(std::string(processTableRoot) + "/loadavg");
    if (!fd) return std::nullopt;
    const auto text = readAll(fd->get(), 256);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    for (int field = 0; field < 3; ++field) {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(space + 1);
    }
    unsigned runnable = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), runnable);
    if (ec != std::errc() || end == rest.data() + rest.size() || *end != '/') return std::nullopt;
    return runnable;
}

std::optional<std::uint64_t> timeSliceNanos()
{
    const auto attributes = attributesOfThisThread();
    if (!attributes || (attributes->policy != SCHED_OTHER && attributes->policy != SCHED_BATCH)) return std::nullopt;
    return attributes->runtime;
}

ShortTimeSlices::ShortTimeSlices() : set_(askForTurn(shortTimeSliceNanos)) {}

ShortTimeSlices::~ShortTimeSlices()
{
    if (set_) askForTurn(0);
}

} // namespace OrletCore::platform
