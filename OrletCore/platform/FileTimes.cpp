/*
 * Reads an item's dates through statx, and from the mount flags whether access times are kept.
 * fileTimes gives clock time points and birthNanos a plain count of nanoseconds since 1970. Dates
 * the file system does not supply come back as empty optionals, apart from real failures, which
 * are errors.
 */
#include "OrletCore/platform/FileTimes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <limits>

namespace OrletCore::platform {
namespace {

// A file system's date as a time point; one beyond their range (some 292 years either side of
// 1970, where a count of nanoseconds would overflow) is the range's end on its side.
std::chrono::system_clock::time_point timeOf(const struct statx_timestamp& t)
{
    using namespace std::chrono;
    using Duration = system_clock::duration;
    // The second taken off leaves room for the nanoseconds added below. With a 64-bit clock
    // counting nanoseconds, the maximum is 9223372036 whole seconds, so the limit is 9223372035.
    constexpr std::int64_t latestSecond = duration_cast<seconds>(Duration::max()).count() - 1;
    constexpr std::int64_t earliestSecond = duration_cast<seconds>(Duration::min()).count() + 1;
    if (t.tv_sec > latestSecond) return system_clock::time_point::max();
    if (t.tv_sec < earliestSecond) return system_clock::time_point::min();
    return system_clock::time_point(duration_cast<Duration>(seconds(t.tv_sec)) +
                                    duration_cast<Duration>(nanoseconds(t.tv_nsec)));
}

} // namespace

Result<FileTimes> fileTimes(const std::string& path)
{
    struct statx info{};
    const unsigned mask = STATX_TYPE | STATX_MTIME | STATX_BTIME | STATX_ATIME;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) != 0) return lastError();
    FileTimes times{.birth = std::nullopt,
                    .modified = timeOf(info.stx_mtime),
                    .accessed = std::nullopt,
                    .isRegularFile = (info.stx_mask & STATX_TYPE) != 0 && S_ISREG(info.stx_mode),
                    .device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor))};
    // stx_mask tells which fields were filled in. Without the test, a missing birth date would
    // read as 1970.
    if (info.stx_mask & STATX_BTIME) times.birth = timeOf(info.stx_btime);
    if (info.stx_mask & STATX_ATIME) times.accessed = timeOf(info.stx_atime);
    return times;
}

Result<std::optional<std::int64_t>> birthNanos(const std::string& path)
{
    struct statx info{};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BTIME, &info) != 0)
        return lastError();
    // The call worked but there is no birth date: a success holding nothing, not an error.
    if ((info.stx_mask & STATX_BTIME) == 0) return std::optional<std::int64_t>();
    constexpr std::int64_t perSecond = 1'000'000'000;
    constexpr std::int64_t mostSeconds = std::numeric_limits<std::int64_t>::max() / perSecond - 1;
    const std::int64_t seconds = info.stx_btime.tv_sec;
    // Out-of-range dates give nothing here, whereas timeOf moves them to the end of the range.
    if (seconds > mostSeconds || seconds < -mostSeconds) return std::optional<std::int64_t>();
    // The nanoseconds count forward even before 1970: -1 second and 500000000 nanoseconds give
    // -500000000.
    return std::optional<std::int64_t>(seconds * perSecond + static_cast<std::int64_t>(info.stx_btime.tv_nsec));
}

Result<bool> recordsAccessTimes(const std::string& path)
{
    struct statvfs status{};
    if (::statvfs(path.c_str(), &status) != 0) return lastError();
    // Looks only at the mount's noatime flag, so a relatime mount still counts as recording.
    return (status.f_flag & ST_NOATIME) == 0;
}

} // namespace OrletCore::platform
