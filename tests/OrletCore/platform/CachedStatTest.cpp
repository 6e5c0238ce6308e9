/*
 * Checks path resolution and file status lookups against what the system's own calls report for
 * the same items. A temporary tree of links, loops and missing targets supplies the hard cases,
 * and the expected values are read from the system at run time instead of being written down.
 */
#include "OrletCore/platform/CachedStat.hpp"

#include "OrletCore/platform/Realpath.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

using namespace OrletCore;
using OrletTest::TempDir;

TEST(CachedStat, RealpathResolvesLikeThePlatformsRealpath)
{
    TempDir dir;
    dir.writeFile("a/b/file", "x");
    dir.makeSymlink("absolute", dir / "a");
    dir.makeSymlink("relative", "a/b");
    dir.makeSymlink("chain", "absolute");
    // The target is relative to the folder holding the link, so "a/b/up" leads back to the top of
    // the temporary folder.
    dir.makeSymlink("a/b/up", "../..");
    dir.makeSymlink("toRoot", "/");
    dir.makeSymlink("loop1", "loop2");
    dir.makeSymlink("loop2", "loop1");
    dir.makeSymlink("dangling", "nowhere");

    const std::string paths[] = {
        "/",
        dir.path(),
        dir / "a/b/file",
        dir / "absolute/b/file",
        dir / "relative/file",
        dir / "chain/b",
        dir / "relative/../b/file", // ".." after a link goes up from where the link leads
        dir / "a/b/up/a/./b//file",
        dir / "toRoot" + dir.path(),
        dir / "a/b/",
        dir / "a/b/file/",   // a file cannot be a folder
        dir / "a/b/file/x",
        dir / "a/b/file/..",
        dir / "loop1",
        dir / "dangling",
        dir / "missing/x",
    };
    // The platform's realpath is the reference, for failures as well as for results, so a path it
    // cannot resolve must fail here too.
    for (const std::string& path : paths) EXPECT_EQ(platform::cachedRealpath(path), platform::realpath(path)) << path;
    EXPECT_FALSE(platform::cachedRealpath("a/b").has_value()) << "only absolute paths";
}

TEST(CachedStat, RealpathCanStayOutOfTheProcessTable)
{
    TempDir dir;
    const std::string file = dir.writeFile("f");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The path names no "/proc" itself: it enters the process table through the link "fds", then
    // follows the descriptor's entry to the open file. The descriptor must therefore stay open
    // until the checks are done.
    const std::string throughLink = dir.makeSymlink("fds", "/proc/self/fd") + "/" + std::to_string(fd);

    EXPECT_EQ(platform::cachedRealpath(throughLink), file);
    EXPECT_FALSE(platform::cachedRealpath(throughLink, true).has_value());
    EXPECT_FALSE(platform::cachedRealpath("/proc", true).has_value());
    // The check has to apply to the place reached, not the text, since this path starts with
    // "/usr" and gets to "/proc" through "..".
    EXPECT_FALSE(platform::cachedRealpath("/usr/../proc/self", true).has_value());
    EXPECT_EQ(platform::cachedRealpath(file, true), file);
    ::close(fd);
}

TEST(CachedStat, StatusGivesTheDeviceAndInodeLstatGives)
{
    TempDir dir;
    const std::string file = dir.writeFile("f");
    const std::string link = dir.makeSymlink("l", file);
    struct stat info{};
    // The reference is taken from the file, not the link, so the followed status matches only if
    // the link was really followed.
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);

    const auto followed = platform::cachedStatus(link, true);
    ASSERT_TRUE(followed.hasValue());
    EXPECT_EQ(followed->device, static_cast<std::uint64_t>(info.st_dev));
    EXPECT_EQ(followed->inode, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(followed->linkCount, static_cast<std::uint64_t>(info.st_nlink));
    EXPECT_TRUE(platform::cachedStatus(link, false)->isSymlink());

    EXPECT_EQ(platform::cachedStatus(dir / "missing", false).error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(platform::readLink(link).value(), file);
    // Reading a link that is a plain file gives the invalid argument error, as readlink does.
    EXPECT_EQ(platform::readLink(file).error(), std::errc::invalid_argument);
}

} // namespace
