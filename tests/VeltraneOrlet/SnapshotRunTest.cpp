#include "tests/support/PrivateMounts.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The width and height a PNG file's header gives; 0 by 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

// A windowed run that scans a folder, writes the window's picture in the dark appearance and ends.
TEST(SnapshotRun, TheScannedWindowIsWrittenAsAPicture)
{
    OrletTest::TempHome home;
    home.writeFile("tree/a/f", std::string(5000, 'f'));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
    const std::string picture = home / "out.png";

    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--scan", home / "tree", "--open", "map", "--snapshot",
                                            picture, "--snapshot-delay", "0", "--quit-after-scan", "--appearance",
                                            "dark"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pngSize(OrletTest::readFile(picture)), std::make_pair(1180u, 760u)) << "the window at its default size";

    // A picture into a folder that does not exist: none, and the run still ends well.
    const auto missing = OrletTest::runProgram({ORLET_APP_BINARY, "--snapshot", home / "no/such/out.png",
                                                "--snapshot-delay", "0", "--quit-after-scan", "--appearance"});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(OrletTest::readFile(home / "no/such/out.png"), "");
}

// A picture asked for into a FIFO: the FIFO stays, the run says why there is no picture and ends
// as it would have.
TEST(SnapshotRun, APictureIntoAFifoLeavesItAndEndsTheRunAsUsual)
{
    OrletTest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
    const std::string fifo = home / "out.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--snapshot", fifo, "--snapshot-delay", "0", "--quit-after-scan"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("VeltraneOrlet: the snapshot was not written: " + fifo + " is not a regular file\n"),
              std::string::npos)
        << run.err;
    struct stat info{};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is still there";
}

// A picture over an earlier one on a full disk: the earlier picture stays byte for byte, one line
// says that the new one was not written, and the run ends as it would have. 0 when all is well.
int aPictureOverAnEarlierOneOnAFullDisk(const OrletTest::TempHome& home)
{
    const std::string disk = home.makeFolder("disk");
    if (!OrletTest::enterPrivateMounts()) return OrletTest::failedInChild("no private mounts");
    if (!OrletTest::mountSmallTmpfs(disk, 1 << 20)) return OrletTest::failedInChild("cannot mount");
    // Smaller than any picture of the window, so the new one needs room that the disk has not.
    std::string earlier = "\x89PNG\r\n\x1a\n";
    for (int i = 0; earlier.size() < 1000; ++i) earlier += static_cast<char>(i * 37);
    const std::string picture = home.writeFile("disk/out.png", earlier);
    if (OrletTest::readFile(picture) != earlier || !OrletTest::fillUntilRoomIs(disk, 0))
        return OrletTest::failedInChild("cannot fill the disk");

    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--snapshot", picture, "--snapshot-delay", "0",
                                            "--quit-after-scan"});
    if (run.status != 0) return OrletTest::failedInChild("ended with " + std::to_string(run.status) + ": " + run.err);
    if (OrletTest::readFile(picture) != earlier) return OrletTest::failedInChild("the earlier picture changed");
    const std::string line = "VeltraneOrlet: the snapshot was not written: " + picture + ": " +
                             std::error_code(ENOSPC, std::system_category()).message() + "\n";
    const std::size_t at = run.err.find(line);
    if (at == std::string::npos || run.err.find("not written") != run.err.rfind("not written"))
        return OrletTest::failedInChild("said \"" + run.err + "\"");
    return 0;
}

TEST(SnapshotRunDeathTest, APictureThatDoesNotFitLeavesTheEarlierOneAndEndsTheRunAsUsual)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    OrletTest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
    EXPECT_EXIT(::_exit(aPictureOverAnEarlierOneOnAFullDisk(home)), ::testing::ExitedWithCode(0), "");
}

} // namespace
