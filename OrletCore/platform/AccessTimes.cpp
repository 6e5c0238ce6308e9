/*
 * Reads one item's times through statx and, separately, the mount flags of its file system through
 * statvfs. An access time may be present even where reads are not recorded, which only the second
 * call tells.
 */
#include "OrletCore/platform/AccessTimes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace OrletCore::platform {
namespace {

// Seconds and nanoseconds as one count, wrapping as file stamps do beyond 2262.
std::int64_t nanos(const struct statx_timestamp& t)
{
    const std::uint64_t wrapped = static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + t.tv_nsec;
    return static_cast<std::int64_t>(wrapped);
}

} // namespace

std::optional<FileTimes> fileTimes(const std::string& path)
{
    struct statx info{};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE | STATX_ATIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    FileTimes times;
    // statx gives the device as two numbers; makedev joins them so that they compare with st_dev.
    times.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    times.isRegularFile = (info.stx_mask & STATX_TYPE) != 0 && S_ISREG(info.stx_mode);
    // Left empty when not supplied, since 0 would read as a time in 1970.
    if ((info.stx_mask & STATX_ATIME) != 0) times.accessedNanos = nanos(info.stx_atime);
    times.modifiedNanos = nanos(info.stx_mtime);
    return times;
}

std::optional<bool> recordsAccessTimes(const std::string& path)
{
    struct statvfs status{};
    if (::statvfs(path.c_str(), &status) != 0) return std::nullopt;
    // Only noatime gives false; a relatime mount gives true although it does not update the time
    // on each read.
    return (status.f_flag & ST_NOATIME) == 0;
}

} // namespace OrletCore::platform
