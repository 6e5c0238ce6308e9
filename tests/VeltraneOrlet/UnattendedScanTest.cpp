#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <utility>
#include <string>

namespace {

// A windowed run under the offscreen platform that scans a folder, writes its diagnostics and ends.
TEST(UnattendedScan, QuitAfterScanWritesTheDiagnostics)
{
    OrletTest::TempHome home;
    home.writeFile("tree/a/f", std::string(5000, 'f'));
    home.writeFile("tree/g", "g");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
    const std::string diagnostics = home / "d.json";

    const auto run = OrletTest::runProgram(
        {ORLET_APP_BINARY, "--scan", home / "tree", "--quit-after-scan", "--diagnostics", diagnostics});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = OrletCore::Json::parse(OrletTest::readFile(diagnostics));
    ASSERT_TRUE(json) << OrletTest::readFile(diagnostics);

    std::vector<std::string> keys;
    for (const auto& [key, value] : json->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"drillP95Ms", "drillSamples", "hoverP95Ms", "hoverSamples", "marks",
                                              "peakFootprintBytes", "stallsOver100Ms", "worstMainThreadStallMs"}));
    const auto& marks = (*json)["marks"];
    ASSERT_TRUE(marks.contains("scanStarted") && marks.contains("scanComplete")) << marks.dump();
    EXPECT_GT(marks["scanStarted"].get<double>(), 0) << "counted from the process's start";
    EXPECT_LE(marks["scanStarted"].get<double>(), marks["scanComplete"].get<double>());
    EXPECT_GT((*json)["peakFootprintBytes"].get<std::uint64_t>(), 0u);
    EXPECT_GT((*json)["worstMainThreadStallMs"].get<double>(), 0) << "the watchdog's pings were answered";
    EXPECT_TRUE((*json)["stallsOver100Ms"].is_array());
}

// The PNG's size from its header: the first chunk (IHDR) holds width and height, big-endian.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return std::pair(word(16), word(20));
}

// The map shown from the first frame: the scan, the window's picture, the diagnostics with the
// map's first tiles, and the end; on a platform without a window system, which scripts run it on,
// with nothing on standard error, where a line would read as a failure.
class UnattendedRun : public ::testing::TestWithParam<const char*> {};

TEST_P(UnattendedRun, MapSnapshotAndDiagnosticsSayNothingOnStandardError)
{
    OrletTest::TempHome home;
    for (int i = 0; i < 30; ++i)
        home.writeFile("tree/d" + std::to_string(i % 4) + "/f" + std::to_string(i), std::string(4096 * (i + 1), 'x'));
    ::setenv("QT_QPA_PLATFORM", GetParam(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    const std::string runtime = home.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all); // as the session's own is
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string diagnostics = home / "d.json", picture = home / "out.png";

    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--scan", home / "tree", "--open", "map", "--snapshot", picture,
                                            "--snapshot-delay", "0", "--quit-after-scan", "--diagnostics", diagnostics});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(pngSize(OrletTest::readFile(picture)), Size(1180, 760));
    const auto json = OrletCore::Json::parse(OrletTest::readFile(diagnostics));
    ASSERT_TRUE(json) << OrletTest::readFile(diagnostics);
    for (const char* mark : {"scanStarted", "scanComplete", "firstTilesDrawn"})
        EXPECT_TRUE((*json)["marks"].contains(mark)) << mark << " in " << (*json)["marks"].dump();
    EXPECT_GE((*json)["drillSamples"].get<int>(), 1) << "the map's first layout";
}

INSTANTIATE_TEST_SUITE_P(WithoutAWindowSystem, UnattendedRun, ::testing::Values("offscreen", "minimal"));

// Diagnostics asked for into a FIFO: the run says so and ends as it would have, instead of waiting
// for a reader for good.
TEST(UnattendedScan, DiagnosticsIntoAFifoEndTheRunAsUsual)
{
    OrletTest::TempHome home;
    home.writeFile("tree/f", "f");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
    const std::string fifo = home / "d.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    auto running = std::async(std::launch::async, [&] {
        return OrletTest::runProgram({ORLET_APP_BINARY, "--scan", home / "tree", "--quit-after-scan", "--diagnostics", fifo});
    });
    const bool ended = running.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        // A reader lets the waiting program go on, so the test can end.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        running.wait();
        ::close(reader);
    }
    const OrletTest::ProgramRun run = running.get();
    ASSERT_TRUE(ended) << "the run waited for a reader of its diagnostics";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("VeltraneOrlet: the diagnostics were not written: " + fifo + " is not a regular file\n"),
              std::string::npos)
        << run.err;
}

} // namespace
