#include "OrletCore/platform/FileTimes.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace OrletCore::platform {
namespace {

std::chrono::system_clock::time_point timeOf(const struct statx_timestamp& t)
{
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

} // namespace

Result<FileTimes> fileTimes(const std::string& path)
{
    struct statx info{};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MTIME | STATX_BTIME, &info) != 0)
        return lastError();
    FileTimes times{.birth = std::nullopt, .modified = timeOf(info.stx_mtime)};
    if (info.stx_mask & STATX_BTIME) times.birth = timeOf(info.stx_btime);
    return times;
}

} // namespace OrletCore::platform
