#pragma once

#include <compare>
#include <cstdint>

namespace OrletCore {

// A time as a file system keeps it: whole seconds since 1970-01-01 00:00 UTC (negative before)
// and the nanoseconds into that second, 0 to 999,999,999. It holds every date a file system can
// store, where one count of nanoseconds ends in 2262. Ordered by time.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend auto operator<=>(const FileTime&, const FileTime&) = default;

    // The time one count of nanoseconds since 1970 names (before 1970 too).
    static FileTime fromNanos(std::int64_t nanos);
};

// Seconds and nanoseconds since 1970 as one count of nanoseconds, in wrapping arithmetic: exact
// from 1677 to 2262.
std::int64_t nanosSince1970(std::int64_t seconds, std::int64_t nanoseconds);

} // namespace OrletCore
