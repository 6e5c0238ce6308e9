/*
 * Converts between seconds with nanoseconds and one signed count; fromNanos undoes nanosSince1970
 * wherever that did not wrap.
 */
#include "OrletCore/paths/FileTime.hpp"

namespace OrletCore {
namespace {

constexpr std::int64_t nanosPerSecond = 1'000'000'000;

} // namespace

FileTime FileTime::fromNanos(std::int64_t nanos)
{
    std::int64_t seconds = nanos / nanosPerSecond;
    std::int64_t rest = nanos % nanosPerSecond;
    // Division truncates toward zero, so -1 gives 0 seconds and rest -1, which becomes second -1
    // and 999,999,999.
    if (rest < 0) {
        --seconds;
        rest += nanosPerSecond;
    }
    return {seconds, rest};
}

std::int64_t nanosSince1970(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Unsigned, because signed overflow would be undefined.
    const std::uint64_t wrapped = static_cast<std::uint64_t>(seconds) * static_cast<std::uint64_t>(nanosPerSecond) +
                                  static_cast<std::uint64_t>(nanoseconds);
    return static_cast<std::int64_t>(wrapped);
}

} // namespace OrletCore
