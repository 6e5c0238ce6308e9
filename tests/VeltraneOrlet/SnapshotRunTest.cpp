#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
