#include "OrletCore/platform/ProcessStart.hpp"

#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/SmallFile.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>

#include <unistd.h>

namespace OrletCore::platform {
namespace {

// The boot time to the precision of the clocks: the calendar time now less the time since boot
// (suspended time included, as the kernel counts a process's start).
std::optional<std::chrono::system_clock::time_point> bootTime()
{
    timespec calendar{};
    timespec sinceBoot{};
    if (::clock_gettime(CLOCK_REALTIME, &calendar) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return std::nullopt;
    const auto nanos = [](const timespec& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(nanos(calendar) - nanos(sinceBoot)));
}

} // namespace

std::optional<std::uint64_t> startTicksIn(std::string_view stat)
{
    // "PID (COMM) STATE PPID …": the fields after the last ")" are plain numbers and letters, the
    // state being the 3rd field and the start time the 22nd.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    constexpr int wanted = 22 - 3; // fields to skip after ")" before the start time
    for (int field = 0; field <= wanted; ++field) {
        const std::size_t begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
        if (field == wanted) {
            std::uint64_t ticks = 0;
            const auto [stop, error] = std::from_chars(rest.data(), rest.data() + end, ticks);
            if (error != std::errc() || stop != rest.data() + end) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> processStartTime()
{
    const auto stat = readSmallFile(ownEntryPath("stat"), 1 << 12);
    if (!stat) return std::nullopt;
    const auto ticks = startTicksIn(*stat);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    const auto boot = bootTime();
    if (!ticks || perSecond <= 0 || !boot) return std::nullopt;
    const auto sinceBoot = std::chrono::duration<double>(static_cast<double>(*ticks) / static_cast<double>(perSecond));
    return *boot + std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot);
}

} // namespace OrletCore::platform
