#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
