#include "OrletCore/support/Json.hpp"
#include "tests/support/LocalServers.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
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

// The address the first instance listens on in the runtime folder, once it does.
std::optional<std::string> listening(const std::string& runtime)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error))
        if (entry.path().filename().string().starts_with("veltrane-orlet-") && entry.is_socket()) return entry.path();
    return std::nullopt;
}

// A first windowed start that listens; the runtime folder is the home's "runtime".
struct FirstInstance {
    explicit FirstInstance(const OrletTest::TempHome& home) : program(windowedStart(home)), runtime(home / "runtime") {}

    bool listens()
    {
        return eventually([&] { return listening(runtime).has_value() || !program.running(); }) && program.running();
    }

    OrletTest::BackgroundProgram program;
    std::string runtime;
};

TEST(AppProcess, OneWindowedInstancePerHome)
{
    OrletTest::TempHome home;
    FirstInstance first(home);
    ASSERT_TRUE(first.listens()) << "the window came up";
    EXPECT_LE(listening(first.runtime)->size(), 107u);

    // A second start hands over to the first and ends; no display is needed for that.
    withoutDisplay();
    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(first.program.running()) << "the first stays";

    EXPECT_EQ(first.program.terminate(), 0) << "asked to end, it quits cleanly";
}

TEST(AppProcess, ALongDataHomeStillHandsOver)
{
    OrletTest::TempHome home;
    // The data folder's path alone is longer than a socket's address takes.
    std::string dataHome = home.path() + "/data";
    while (dataHome.size() < 160) dataHome += "/a folder with a long name";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    FirstInstance first(home);
    ASSERT_TRUE(first.listens()) << "the first listens, however long the data home";
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Veltrane Orlet/instance.lock"));

    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(first.program.running());
}

// The runtime folder is named but not there yet when the first window starts (the desktop makes it
// later, or Qt does): the first makes it and listens in it, and a later start finds it there.
TEST(AppProcess, ALaterStartFindsTheFirstWhenTheRuntimeFolderWasMissing)
{
    OrletTest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    const std::string runtime = home / "runtime";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    OrletTest::BackgroundProgram first({ORLET_APP_BINARY});
    // Up once it listens there; the later start is tried after a while in any case.
    for (int i = 0; i < 500 && !listening(runtime) && first.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(first.running());

    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(listening(runtime)) << "the first listens in the runtime folder it made";
    EXPECT_EQ(std::filesystem::status(runtime).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(first.terminate(), 0);
}

// A run of the unattended switches while a window is open in the same home: it hands nothing
// over, runs as its own instance and does what its switches say.
TEST(AppProcess, AnUnattendedStartRunsAsItsOwnInstance)
{
    OrletTest::TempHome home;
    home.writeFile("scanned/f", std::string(5000, 'x'));
    FirstInstance first(home);
    ASSERT_TRUE(first.listens());

    const std::string picture = home / "map.png", diagnostics = home / "d.json";
    const auto unattended =
        OrletTest::runProgram({ORLET_APP_BINARY, "--scan", home / "scanned", "--open", "map", "--snapshot", picture,
                               "--snapshot-delay", "0", "--quit-after-scan", "--diagnostics", diagnostics});
    EXPECT_EQ(unattended.status, 0) << unattended.err;
    EXPECT_TRUE(std::filesystem::exists(picture)) << unattended.err;
    EXPECT_TRUE(OrletCore::Json::parse(OrletTest::readFile(diagnostics))) << unattended.err;
    EXPECT_TRUE(first.program.running()) << "the window stays open";

    // The window it found still takes a later windowed start.
    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.program.terminate(), 0);
}

// On an X server that answers, and has no client but this program, the window comes up there:
// the display check's own connection does not make the server start itself anew under Qt's.
TEST(AppProcess, AWindowedStartComesUpOnAnXServer)
{
    OrletTest::TempHome home;
    home.writeFile("scanned/f", "hello");
    const std::string runtime = home.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const OrletTest::VirtualXServer xServer;
    withoutDisplay();
    ::setenv("DISPLAY", xServer.display().c_str(), 1);
    const std::string picture = home / "map.png";
    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--scan", home / "scanned", "--open", "map", "--snapshot",
                                            picture, "--snapshot-delay", "0", "--quit-after-scan"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(picture)) << run.err;
}

// The one line a start without a display ends with, and its status.
void expectTheLineOfNoDisplay(const OrletTest::ProgramRun& run, const std::string& said)
{
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("VeltraneOrlet: there is no display to show the window on (")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << said << " in " << run.err;
    EXPECT_EQ(run.out, "");
}

// A display that takes the connection and never answers (a compositor or X server that is stopped:
// its socket still queues connections) holds a windowed start no longer than the check's deadline,
// which then ends with the line of a display that does not answer, naming it.
TEST(AppProcess, AStartEndsWhenItsDisplayDoesNotAnswerInTime)
{
    OrletTest::TempHome home;
    const std::string runtime = home.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto timed = [](const std::vector<std::string>& arguments) {
        const auto start = std::chrono::steady_clock::now();
        OrletTest::ProgramRun run = OrletTest::runProgram(arguments);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::seconds(5)) << "the deadline is a few seconds";
        EXPECT_LT(took, std::chrono::seconds(5 + 20)) << "and no more";
        return run;
    };
    {
        SCOPED_TRACE("a socket that listens and never reads");
        const OrletTest::ListeningSocket silent(runtime + "/wayland-silent");
        withoutDisplay();
        ::setenv("WAYLAND_DISPLAY", "wayland-silent", 1);
        expectTheLineOfNoDisplay(timed({ORLET_APP_BINARY}),
                                 "the display wayland-silent (WAYLAND_DISPLAY) in " + runtime + " did not answer in time");
    }
    std::unique_ptr<OrletTest::VirtualXServer> xServer;
    try {
        xServer = std::make_unique<OrletTest::VirtualXServer>();
    } catch (const std::exception& missing) {
        GTEST_SKIP() << "no X server of the test's own to stop: " << missing.what();
    }
    SCOPED_TRACE("a stopped X server");
    xServer->stop();
    withoutDisplay();
    ::setenv("DISPLAY", xServer->display().c_str(), 1);
    expectTheLineOfNoDisplay(timed({ORLET_APP_BINARY}), "the display " + xServer->display() + " (DISPLAY) did not answer in time");
}

// On a compositor the window comes up through the connection of the display check's round trip,
// and when the compositor ends under it, a scan still running, the program ends with one line of
// its own and status 1.
TEST(AppProcess, TheWindowEndsWithItsCompositorInOneLine)
{
    OrletTest::TempHome home;
    const std::string runtime = home.makeFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::unique_ptr<OrletTest::VirtualCompositor> compositor;
    try {
        compositor = std::make_unique<OrletTest::VirtualCompositor>(runtime, "wayland-test");
    } catch (const std::exception& missing) {
        GTEST_SKIP() << missing.what();
    }
    withoutDisplay();
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    const std::string err = home / "err.txt";
    // A scan of a large folder is under way as the compositor ends.
    OrletTest::BackgroundProgram window({"sh", "-c", std::string("exec \"$0\" --scan /usr 2>\"$1\""), ORLET_APP_BINARY, err});
    ASSERT_TRUE(eventually([&] { return listening(runtime).has_value() || !window.running(); }));
    ASSERT_TRUE(window.running()) << OrletTest::readFile(err);
    compositor->kill();
    ASSERT_TRUE(eventually([&] { return !window.running(); })) << "it ends with its display";
    EXPECT_EQ(window.exitStatus(), 1);
    EXPECT_EQ(OrletTest::readFile(err),
              "VeltraneOrlet: the connection to the display wayland-test (WAYLAND_DISPLAY) in " + runtime +
                  " ended, and the window with it; the program ends\n");
}

// Without a display a windowed start says so in one line and ends, instead of Qt's abort; also
// when the display that is named does not answer (a server that has ended, a compositor's socket
// left behind or gone), when the desktop asks Qt for a platform whose display is not there, or
// for one that has no plugin, which the line names with the platforms that have one.
TEST(AppProcess, AWindowedStartWithoutADisplaySaysSo)
{
    OrletTest::TempHome home;
    const std::string runtime = home.makeFolder("runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    OrletTest::leaveSocket(runtime + "/wayland-stale");
    struct Case {
        std::vector<std::string> arguments;
        const char* platform;
        const char* waylandDisplay = nullptr;
        const char* display = nullptr;
        std::vector<std::string> said = {}; // what the line says besides
    };
    const std::string app = ORLET_APP_BINARY, gone = OrletTest::displayWithoutServer;
    const std::string noServer = "cannot connect to the display " + gone + " (DISPLAY)";
    const Case cases[] = {
        {{app}, nullptr},
        {{app, "--snapshot", home / "x.png", "--quit-after-scan"}, nullptr},
        {{app}, "xcb"},
        {{app}, "wayland", nullptr, nullptr, {"WAYLAND_DISPLAY is not set"}},
        {{app}, "bogus", nullptr, nullptr, {"QT_QPA_PLATFORM=bogus", "\"bogus\"", "offscreen", "xcb"}},
        {{app}, "bogus;nothing", "wayland-0", nullptr, {"\"bogus\" or \"nothing\"", "wayland"}},
        {{app, "-platform", "bogus"}, "offscreen", nullptr, nullptr, {"-platform bogus", "\"bogus\"", "offscreen"}},
        {{app}, nullptr, nullptr, gone.c_str(), {noServer}},
        {{app}, "xcb", nullptr, gone.c_str(), {"QT_QPA_PLATFORM=xcb", noServer}},
        {{app}, nullptr, "wayland-stale", nullptr, {"cannot connect to the display wayland-stale (WAYLAND_DISPLAY)"}},
        {{app}, "wayland", "wayland-missing", nullptr, {"cannot connect to the display wayland-missing (WAYLAND_DISPLAY)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + (c.platform ? c.platform : "") + " " +
                     (c.display ? c.display : "") + " " + (c.waylandDisplay ? c.waylandDisplay : ""));
        withoutDisplay();
        if (c.platform) ::setenv("QT_QPA_PLATFORM", c.platform, 1);
        if (c.waylandDisplay) ::setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
        if (c.display) ::setenv("DISPLAY", c.display, 1);
        const auto run = OrletTest::runProgram(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("VeltraneOrlet: ")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const char* headless : {"--scan-json", "--duplicates-json", "--leftovers-dry-run"})
            EXPECT_NE(run.err.find(headless), std::string::npos) << run.err;
        for (const std::string& part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
