#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Leaves the programs started from here no display of any kind.
void withoutDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
}

// A windowed start under the offscreen platform in the temporary home.
OrletTest::BackgroundProgram windowedStart(const OrletTest::TempHome& home)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    const std::string runtime = home.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return OrletTest::BackgroundProgram({ORLET_APP_BINARY});
}

bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AppProcess, HeadlessScanNeedsNoDisplay)
{
    OrletTest::TempHome home;
    home.writeFile("a/f", "hello");
    withoutDisplay();
    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--scan-json", home / "a", "--snapshot", home / "x.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = OrletCore::Json::parse(run.out);
    ASSERT_TRUE(json) << run.out;
    EXPECT_EQ((*json)["root"], home / "a");
    EXPECT_FALSE(std::filesystem::exists(home / "x.png")) << "no window, no snapshot";
}

// The program alone, without the window library beside it: the headless modes need nothing more,
// and a windowed start says what is missing instead of failing silently.
TEST(AppProcess, TheWindowLibraryIsLoadedOnlyForTheWindow)
{
    OrletTest::TempHome home;
    home.writeFile("a/f", "hello");
    const std::string alone = home.makeFolder("bin") + "/VeltraneOrlet";
    std::filesystem::copy_file(ORLET_APP_BINARY, alone);
    withoutDisplay();

    const auto scan = OrletTest::runProgram({alone, "--scan-json", home / "a"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_TRUE(OrletCore::Json::parse(scan.out)) << scan.out;

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto windowed = OrletTest::runProgram({alone});
    EXPECT_EQ(windowed.status, 1);
    EXPECT_NE(windowed.err.find("VeltraneOrlet: the window could not be loaded: "), std::string::npos) << windowed.err;
    EXPECT_NE(windowed.err.find("libVeltraneOrletWindow.so"), std::string::npos) << windowed.err;
}

TEST(AppProcess, OneWindowedInstancePerHome)
{
    OrletTest::TempHome home;
    OrletTest::BackgroundProgram first = windowedStart(home);
    const std::string socket = home.dataHome() + "/Veltrane Orlet/instance.socket";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket) || !first.running(); }));
    ASSERT_TRUE(first.running()) << "the window came up";

    // A second start hands over to the first and ends; no display is needed for that.
    withoutDisplay();
    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first.running()) << "the first stays";

    EXPECT_EQ(first.terminate(), 0) << "asked to end, it quits cleanly";
}

} // namespace
