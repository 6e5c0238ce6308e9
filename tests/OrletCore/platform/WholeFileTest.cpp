#include "OrletCore/platform/WholeFile.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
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

} // namespace
