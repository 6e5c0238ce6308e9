#include "OrletCore/platform/FileAttributes.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace OrletCore::platform {
namespace {

// Sets or clears the immutable attribute; false when this file system or process cannot.
bool setImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST(FileAttributes, ReportsTheImmutableAttribute)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("locked.txt", "x");
    const std::string link = dir.makeSymlink("link", file);
    EXPECT_FALSE(isImmutable(file));
    EXPECT_FALSE(isImmutable(dir / "missing"));
    if (!setImmutable(file, true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
    const bool onFile = isImmutable(file);
    const bool onLink = isImmutable(link);
    setImmutable(file, false);
    EXPECT_TRUE(onFile);
    EXPECT_FALSE(onLink); // the link itself, not what it points to
}

} // namespace
} // namespace OrletCore::platform
