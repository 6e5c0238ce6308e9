#include "OrletCore/platform/WholeFile.hpp"

#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace {
using OrletCore::platform::writeWholeFile;

// Counts the opens of one path that the kernel tells of, whoever opened it and for what.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DONT_FOLLOW) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return fd_ >= 0; }
    bool opened() const
    {
        alignas(inotify_event) char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// Only a regular file, a link to one followed, or a new file is written. Anything else at the path
// is left as it is and not even opened: the open of a device or a FIFO already acts on it (a
// watchdog arms, a waiting reader wakes), and a link that leads nowhere makes no file where it
// points.
TEST(WholeFile, WritesOnlyARegularFileOrANewOneAndOpensNothingElse)
{
    struct Case {
        const char* name;
        std::function<std::string(const OrletTest::TempDir&)> make; // the path written to
        bool written;
        const char* watched = nullptr; // a node that must not be opened, under the folder
    };
    const auto fifo = [](const OrletTest::TempDir& dir) {
        const std::string path = dir / "fifo";
        return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
    };
    const auto device = [](const OrletTest::TempDir& dir) { return dir.makeDeviceNode("device"); };
    const Case cases[] = {
        {"a new file", [](const OrletTest::TempDir& dir) { return dir / "new"; }, true},
        {"a longer regular file", [](const OrletTest::TempDir& dir) { return dir.writeFile("old", std::string(9000, 'x')); },
         true},
        {"a regular file through a link",
         [](const OrletTest::TempDir& dir) { return dir.makeSymlink("link", dir.writeFile("kept", "x")); }, true},
        {"a link that leads nowhere", [](const OrletTest::TempDir& dir) { return dir.makeSymlink("dangling", dir / "made"); },
         false},
        {"a folder", [](const OrletTest::TempDir& dir) { return dir.makeFolder("folder"); }, false},
        {"a FIFO with a reader", fifo, false, "fifo"},
        {"a device", device, false, "device"},
        {"a device through a link",
         [&device](const OrletTest::TempDir& dir) {
             const std::string node = device(dir);
             return node.empty() ? node : dir.makeSymlink("to-device", node);
         },
         false, "device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrletTest::TempDir dir;
        const std::string path = c.make(dir);
        if (path.empty()) {
            std::printf("%s cannot be made here\n", c.name);
            continue;
        }
        // A reader waits on the FIFO, so an open for writing would succeed there.
        const int reader = c.watched != nullptr ? ::open((dir / c.watched).c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const OpenWatch watch(c.watched != nullptr ? dir / c.watched : dir.path());
        const std::error_code failed = writeWholeFile(path, "written", 0600);
        if (c.written) {
            EXPECT_FALSE(failed) << failed.message();
            EXPECT_EQ(OrletTest::readFile(path), "written");
        } else {
            EXPECT_EQ(failed, std::errc::invalid_argument) << failed.message();
        }
        if (c.watched != nullptr && watch.watching()) {
            EXPECT_FALSE(watch.opened()) << "the node was opened";
        }
        struct stat info{};
        EXPECT_NE(::lstat((dir / "made").c_str(), &info), 0) << "nothing made at the end of a link";
        if (reader >= 0) ::close(reader);
    }
}

// Bytes of a given length that differ from one case to the next.
std::string bytesOf(std::size_t length, char first)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(first + i % 61);
    return bytes;
}

// Contents written over an earlier file, or as a new one, on a small disk that has `room` bytes
// left: written when they fit in that room and the earlier file's own; otherwise the earlier file
// keeps its length and bytes, no new file is left, what the attempt took is given back, and the
// error says the disk is full. Each case on a disk of its own; 0 when all is well.
int writeOnAFullDisk(bool ext4)
{
    constexpr std::uint64_t KiB = 1024;
    struct Case {
        const char* name;
        std::optional<std::size_t> earlier; // none: nothing is there
        std::size_t written;
        std::uint64_t room;
        bool fits;
    };
    const Case cases[] = {
        {"a larger file over an earlier one on a full disk", 20'000, 64 * KiB, 0, false},
        {"a larger file than the room left", 20'000, 64 * KiB, 24 * KiB, false},
        {"a new file larger than the room left", std::nullopt, 64 * KiB, 24 * KiB, false},
        {"a smaller file over an earlier one on a full disk", 64 * KiB, 20'000, 0, true},
        {"a larger file that fits", 20'000, 64 * KiB, 64 * KiB, true},
    };
    const OrletTest::TempDir dir;
    if (!OrletTest::enterPrivateMounts()) return OrletTest::failedInChild("no private mounts");
    char mark = 'a';
    for (const Case& c : cases) {
        const auto failed = [&](const std::string& what) {
            return OrletTest::failedInChild(std::string(c.name) + ": " + what);
        };
        const std::string folder = std::string("disk-") + mark, disk = dir.makeFolder(folder);
        const bool mounted = ext4 ? OrletTest::mountSmallExt4(disk, disk + ".image", 4 << 20)
                                  : OrletTest::mountSmallTmpfs(disk, 4 << 20);
        if (!mounted) return failed("cannot mount");
        const std::string path = disk + "/picture.png";
        const std::string earlier = c.earlier ? bytesOf(*c.earlier, mark) : std::string();
        if (c.earlier && (dir.writeFile(folder + "/picture.png", earlier) != path || OrletTest::readFile(path) != earlier))
            return failed("cannot write the earlier file");
        if (!OrletTest::fillUntilRoomIs(disk, c.room)) return failed("cannot fill");
        const std::uint64_t before = OrletTest::roomOffered(disk);
        const std::string bytes = bytesOf(c.written, static_cast<char>(mark + 1));

        const std::error_code answer = writeWholeFile(path, bytes, 0600);
        struct stat info{};
        const bool there = ::lstat(path.c_str(), &info) == 0;
        if (c.fits) {
            if (answer) return failed("not written: " + answer.message());
            if (OrletTest::readFile(path) != bytes) return failed("written otherwise");
        } else {
            if (answer != std::errc::no_space_on_device) return failed("answered " + answer.message());
            if (there != c.earlier.has_value()) return failed(there ? "a new file was left" : "the earlier file went");
            if (c.earlier && OrletTest::readFile(path) != earlier) return failed("the earlier file changed");
            if (OrletTest::roomOffered(disk) < before) return failed("room was kept");
        }
        ::umount2(disk.c_str(), MNT_DETACH);
        ++mark;
    }
    return 0;
}

TEST(WholeFileDeathTest, WritesWholeOrLeavesTheEarlierFileOnAFullDisk)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    // tmpfs gives back by itself what an allocation that ran out of room got; ext4 keeps it.
    EXPECT_EXIT(::_exit(writeOnAFullDisk(false)), ::testing::ExitedWithCode(0), "") << "tmpfs";
    if (OrletTest::canMountSmallExt4())
        EXPECT_EXIT(::_exit(writeOnAFullDisk(true)), ::testing::ExitedWithCode(0), "") << "ext4";
    else
        std::printf("no small ext4 file system can be mounted here\n");
}

} // namespace
