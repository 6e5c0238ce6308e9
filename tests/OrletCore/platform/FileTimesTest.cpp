#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace OrletCore::platform {
namespace {

using Clock = std::chrono::system_clock;

Clock::time_point at(std::int64_t secondsSince1970)
{
    return Clock::time_point(std::chrono::seconds(secondsSince1970));
}

void setTimes(const std::string& path, std::int64_t accessed, std::int64_t modified)
{
    const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(FileTimes, ReadsTheTimesOfTheItemItself)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("a.bin", "data");
    setTimes(file, 1'000'000'000, 900'000'000);
    const std::string link = dir.makeSymlink("link", file);

    const auto times = fileTimes(file);
    ASSERT_TRUE(times.hasValue());
    EXPECT_TRUE(times->isRegularFile);
    EXPECT_EQ(times->accessed, at(1'000'000'000));
    EXPECT_EQ(times->modified, at(900'000'000));
    struct stat info{};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(times->device, static_cast<std::uint64_t>(info.st_dev));

    ASSERT_TRUE(fileTimes(link).hasValue());
    EXPECT_FALSE(fileTimes(link)->isRegularFile) << "a link is not followed";
    EXPECT_FALSE(fileTimes(dir.path())->isRegularFile);
    EXPECT_EQ(fileTimes(dir / "missing").error(), std::errc::no_such_file_or_directory);
}

// Dates as far from 1970 as a file system keeps (ext4 until 2446, tmpfs and btrfs any) read as the
// ends of the time points' range, not as a count of nanoseconds that overflowed.
TEST(FileTimes, DatesBeyondTheRangeOfTimePointsReadAsItsEnds)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("far.bin", "data");
    const std::int64_t latestSecond =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
    bool beyond = false;
    for (const std::int64_t seconds : {std::int64_t{15'000'000'000}, std::int64_t{-15'000'000'000},
                                       std::int64_t{4'000'000'000'000'000'000}, latestSecond, -latestSecond}) {
        SCOPED_TRACE(seconds);
        setTimes(file, 0, seconds);
        // The file system keeps what it can: it may cut the date to its own range.
        struct statx kept{};
        ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &kept), 0);
        const std::int64_t stored = kept.stx_mtime.tv_sec;
        const auto times = fileTimes(file);
        ASSERT_TRUE(times.hasValue());
        if (stored > latestSecond) {
            EXPECT_EQ(times->modified, Clock::time_point::max());
            beyond = true;
        } else if (stored < -latestSecond) {
            EXPECT_EQ(times->modified, Clock::time_point::min());
            beyond = true;
        } else {
            EXPECT_EQ(times->modified, at(stored));
        }
    }
    if (!beyond) GTEST_SKIP() << "this file system keeps no date beyond the range";
}

TEST(FileTimes, ReadingASmallFileLeavesItsAccessTimeAsItWas)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("Info.plist", "<plist/>");
    // An access time before the modification time is renewed by a plain read on every kind of
    // mount that records access times at all.
    setTimes(file, 800'000'000, 900'000'000);
    EXPECT_EQ(readSmallFile(file, 1024), "<plist/>");
    EXPECT_EQ(fileTimes(file)->accessed, at(800'000'000));
}

TEST(FileTimes, NoatimeMountsAreToldApart)
{
    OrletTest::TempDir dir;
    const std::string options = OrletTest::output({"findmnt", "-no", "OPTIONS", "-T", dir.path()});
    if (options.empty()) GTEST_SKIP() << "findmnt is not available";
    EXPECT_EQ(recordsAccessTimes(dir.path()).value(), options.find("noatime") == std::string::npos) << options;
    EXPECT_FALSE(recordsAccessTimes(dir / "missing").hasValue());
}

} // namespace
} // namespace OrletCore::platform
