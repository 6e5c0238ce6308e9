#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "OrletCore/platform/SocketPath.hpp"
#include "tests/support/LocalServers.hpp"
#include "tests/support/TempDir.hpp"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace DisplayCheck = VeltraneOrlet::DisplayCheck;

// The platforms of Debian's Qt with its Wayland plugin, as the tests below find them.
const DisplayCheck::PlatformPlugins everyPlatform{
    {"/qt/plugins/platforms"},
    {"eglfs", "linuxfb", "minimal", "minimalegl", "offscreen", "vkkhrdisplay", "vnc", "wayland", "wayland-egl", "xcb"}};

using DisplayCheck::Answer;
using std::chrono::milliseconds;

// Every display that is asked answers: the cases below are of the variables, switches and plugins.
const DisplayCheck::Answers everyDisplayAnswers{[](const std::string&, milliseconds) { return Answer::answered; },
                                                [](const std::string&, milliseconds) { return Answer::answered; }};
// The variables with a runtime folder, where a compositor's socket can be.
DisplayCheck::Variables inARuntimeFolder(DisplayCheck::Variables variables)
{
    variables.runtimeFolder = "/run/user/1000";
    return variables;
}

// A display is the desktop's, for the platform Qt is asked to use: X11 needs DISPLAY, Wayland
// WAYLAND_DISPLAY, and a platform that draws without a desktop needs neither.
TEST(DisplayCheck, ADisplayIsTheOneThePlatformNeeds)
{
    using Variables = DisplayCheck::Variables;
    struct Case {
        const char* name;
        Variables variables;
        std::vector<std::string> arguments;
        std::optional<std::string> missing; // what the message says is missing; none: a display
    };
    const std::vector<std::string> plain{"VeltraneOrlet"};
    const Case cases[] = {
        {"no variables", {}, plain, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"no variables, window switches", {}, {"VeltraneOrlet", "--open", "map"}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"DISPLAY only", {":0", "", ""}, plain, std::nullopt},
        {"WAYLAND_DISPLAY only", {"", "wayland-0", ""}, plain, std::nullopt},
        {"xcb without DISPLAY", {"", "wayland-0", "xcb"}, plain, "QT_QPA_PLATFORM=xcb but DISPLAY is not set"},
        {"xcb with DISPLAY", {":0", "", "xcb"}, plain, std::nullopt},
        {"xcb with its options", {":0", "", "xcb:nograb"}, plain, std::nullopt},
        {"wayland without WAYLAND_DISPLAY", {":0", "", "wayland"}, plain, "QT_QPA_PLATFORM=wayland but WAYLAND_DISPLAY is not set"},
        {"wayland-egl with WAYLAND_DISPLAY", {"", "wayland-0", "wayland-egl"}, plain, std::nullopt},
        {"a list, its second has its display", {":0", "", "wayland;xcb"}, plain, std::nullopt},
        {"a list, none has its display", {"", "", "wayland;xcb"}, plain, "QT_QPA_PLATFORM=wayland;xcb but WAYLAND_DISPLAY and DISPLAY are not set"},
        {"offscreen", {"", "", "offscreen"}, plain, std::nullopt},
        {"minimal", {"", "", "minimal"}, plain, std::nullopt},
        {"vnc", {"", "", "vnc"}, plain, std::nullopt},
        {"the switch before the variable", {"", "", "xcb"}, {"VeltraneOrlet", "-platform", "offscreen"}, std::nullopt},
        {"the switch asks for X11", {"", "", "offscreen"}, {"VeltraneOrlet", "-platform", "xcb"}, "-platform xcb but DISPLAY is not set"},
        {"the switch names the X display", {}, {"VeltraneOrlet", "-display", ":0"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayCheck::missingDisplay(c.arguments, inARuntimeFolder(c.variables), everyPlatform, everyDisplayAnswers),
                  c.missing);
    }
}

// A platform is there only with its plugin: a start asking for one without a plugin, by the
// variable, in a list or by the switch, or left to Qt's default, says which it asked for and
// which platforms have plugins, and one name of a list with its plugin and display is enough.
TEST(DisplayCheck, APlatformNeedsItsPlugin)
{
    using Variables = DisplayCheck::Variables;
    using Plugins = DisplayCheck::PlatformPlugins;
    const Plugins withoutWayland{{"/qt/plugins/platforms"}, {"minimal", "offscreen", "xcb"}};
    const Plugins withoutXcb{{"/qt/plugins/platforms"}, {"offscreen", "wayland"}};
    const Plugins none{{"/qt/plugins/platforms", "/opt/pellum/platforms"}, {}};
    const std::string all = "eglfs, linuxfb, minimal, minimalegl, offscreen, vkkhrdisplay, vnc, wayland, wayland-egl, xcb";
    struct Case {
        const char* name;
        Variables variables;
        std::vector<std::string> arguments;
        Plugins plugins;
        std::optional<std::string> missing;
    };
    const std::vector<std::string> plain{"VeltraneOrlet"};
    const Case cases[] = {
        {"an unknown name", {":0", "", "bogus"}, plain, everyPlatform,
         "QT_QPA_PLATFORM=bogus but there is no platform plugin for \"bogus\", only for " + all},
        {"a list without a known name", {":0", "", "bogus;nothing:option=1"}, plain, everyPlatform,
         "QT_QPA_PLATFORM=bogus;nothing:option=1 but there is no platform plugin for \"bogus\" or \"nothing\", only for " + all},
        {"the switch names an unknown one", {":0", "", "xcb"}, {"VeltraneOrlet", "-platform", "bogus"}, everyPlatform,
         "-platform bogus but there is no platform plugin for \"bogus\", only for " + all},
        {"the switch with two dashes", {":0", "", ""}, {"VeltraneOrlet", "--platform", "bogus"}, everyPlatform,
         "--platform bogus but there is no platform plugin for \"bogus\", only for " + all},
        {"a list with one known name", {":0", "", "bogus;xcb"}, plain, everyPlatform, std::nullopt},
        {"names in capitals", {":0", "", "XCB"}, plain, everyPlatform, std::nullopt},
        {"separators alone", {":0", "", ";"}, plain, everyPlatform,
         "QT_QPA_PLATFORM=; but there is no platform plugin for \"\", only for " + all},
        {"a known name without its display, an unknown one", {"", "", "bogus;xcb"}, plain, everyPlatform,
         "QT_QPA_PLATFORM=bogus;xcb but DISPLAY is not set and there is no platform plugin for \"bogus\", only for " + all},
        {"wayland with its plugin, without WAYLAND_DISPLAY", {":0", "", "wayland"}, plain, everyPlatform,
         "QT_QPA_PLATFORM=wayland but WAYLAND_DISPLAY is not set"},
        {"wayland with WAYLAND_DISPLAY, without its plugin", {"", "wayland-0", "wayland"}, plain, withoutWayland,
         "QT_QPA_PLATFORM=wayland but there is no platform plugin for \"wayland\", only for minimal, offscreen, xcb"},
        {"WAYLAND_DISPLAY alone, without the Wayland plugin", {"", "wayland-0", ""}, plain, withoutWayland,
         "Qt's default wayland;xcb but DISPLAY is not set and there is no platform plugin for \"wayland\", only for "
         "minimal, offscreen, xcb"},
        {"WAYLAND_DISPLAY alone, with the Wayland plugin", {"", "wayland-0", ""}, plain, everyPlatform, std::nullopt},
        {"DISPLAY in a Wayland session", {":0", "", "", "wayland"}, plain, everyPlatform, std::nullopt},
        {"DISPLAY without the X11 plugin", {":0", "", ""}, plain, withoutXcb,
         "Qt's default xcb but there is no platform plugin for \"xcb\", only for offscreen, wayland"},
        {"DISPLAY in a Wayland session, without either plugin", {":0", "", "", "wayland"}, plain, none,
         "Qt's default wayland;xcb but there is no platform plugin for \"wayland\" or \"xcb\", nor any other in "
         "/qt/plugins/platforms or /opt/pellum/platforms"},
        {"no display at all comes first", {"", "", "", "wayland"}, plain, none, "DISPLAY and WAYLAND_DISPLAY are not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayCheck::missingDisplay(c.arguments, inARuntimeFolder(c.variables), c.plugins, everyDisplayAnswers),
                  c.missing);
    }
}

// A display that is named must answer: an X server at the display that DISPLAY or Qt's switch
// names, a compositor at the socket of WAYLAND_DISPLAY, in the runtime folder or by its path. A
// list of platforms needs one whose display answers; a display that is gone is named with the
// variable that names it.
TEST(DisplayCheck, ADisplayThatIsNamedMustAnswer)
{
    const OrletTest::VirtualXServer xServer;
    const std::string live = xServer.display(), gone = OrletTest::displayWithoutServer;
    // A desktop's X server always has a client, its window manager at least; without one it would
    // start itself anew between the cases.
    const DisplayCheck::XConnection desktop = DisplayCheck::connectToXServer(live).connection;
    ASSERT_TRUE(desktop);
    // Which socket is asked is what counts here: one that listens stands in for a compositor
    // (its round trip is the next test's).
    DisplayCheck::Answers listening;
    listening.compositor = [](const std::string& socket, milliseconds) {
        return OrletCore::platform::listensAt(socket) ? Answer::answered : Answer::unreachable;
    };
    OrletTest::TempDir runtime;
    const OrletTest::ListeningSocket compositor(runtime / "wayland-live");
    OrletTest::leaveSocket(runtime / "wayland-stale");
    const std::string in = " (WAYLAND_DISPLAY) in " + runtime.path();
    const std::string tooLong = runtime.makeFolder(std::string(110, 'r'));

    struct Case {
        const char* name;
        DisplayCheck::Variables variables;
        std::vector<std::string> arguments;
        std::optional<std::string> missing;
    };
    const auto variables = [&](std::string display, std::string wayland, std::string platform) {
        return DisplayCheck::Variables{.display = std::move(display), .waylandDisplay = std::move(wayland),
                                       .platform = std::move(platform), .runtimeFolder = runtime.path()};
    };
    const std::vector<std::string> plain{"VeltraneOrlet"};
    const Case cases[] = {
        {"an X server that answers", variables(live, "", ""), plain, std::nullopt},
        {"a DISPLAY with no server", variables(gone, "", ""), plain,
         "Qt's default xcb but cannot connect to the display " + gone + " (DISPLAY)"},
        {"X11 asked for, no server", variables(gone, "", "xcb"), plain,
         "QT_QPA_PLATFORM=xcb but cannot connect to the display " + gone + " (DISPLAY)"},
        {"Qt's switch names a display with no server", variables(live, "", ""), {"VeltraneOrlet", "-display", gone},
         "Qt's default xcb but cannot connect to the display " + gone + " (-display)"},
        {"Qt's switch names one that answers", variables(gone, "", ""), {"VeltraneOrlet", "-display", live}, std::nullopt},
        {"a compositor that listens", variables("", "wayland-live", "wayland"), plain, std::nullopt},
        {"a compositor by the path of its socket",
         {.waylandDisplay = runtime / "wayland-live", .platform = "wayland"}, plain, std::nullopt},
        {"a socket nobody listens on", variables("", "wayland-stale", "wayland"), plain,
         "QT_QPA_PLATFORM=wayland but cannot connect to the display wayland-stale" + in},
        {"no socket at all", variables("", "wayland-missing", ""), plain,
         "Qt's default wayland;xcb but DISPLAY is not set and cannot connect to the display wayland-missing" + in},
        {"a socket's name without the runtime folder", {.waylandDisplay = "wayland-live", .platform = "wayland"}, plain,
         "QT_QPA_PLATFORM=wayland but cannot connect to the display wayland-live (WAYLAND_DISPLAY) without XDG_RUNTIME_DIR"},
        {"a socket's path longer than an address takes", {.waylandDisplay = "wayland-0", .platform = "wayland", .runtimeFolder = tooLong},
         plain, "QT_QPA_PLATFORM=wayland but cannot connect to the display wayland-0 (WAYLAND_DISPLAY) in " + tooLong},
        {"the first fails, the second answers", variables(gone, "wayland-live", "xcb;wayland"), plain, std::nullopt},
        {"a stale compositor, then X11 that answers", variables(live, "wayland-stale", ""), plain, std::nullopt},
        {"neither answers", variables(gone, "wayland-stale", "wayland;xcb"), plain,
         "QT_QPA_PLATFORM=wayland;xcb but cannot connect to the display wayland-stale" + in + " or the display " + gone +
             " (DISPLAY)"},
        {"a platform of its own, whatever the displays", variables(gone, "wayland-stale", "offscreen"), plain, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayCheck::missingDisplay(c.arguments, c.variables, everyPlatform, listening), c.missing);
    }
}

// A display answers only by a round trip, within a deadline: an X server its setup, a compositor
// the display's sync. One that takes the connection and never answers (a stopped server, whose
// socket still queues connections) is late, once its deadline has passed; one that closes the
// connection answers nothing at once, however soon it closes (the client library's writes to it
// fail and end nothing); one that is there answers.
TEST(DisplayCheck, ADisplayAnswersARoundTripWithinItsDeadline)
{
    OrletTest::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    const milliseconds shortly(300);
    // Far more than a display that is there takes, even on a busy machine.
    const milliseconds live = DisplayCheck::answerDeadline;
    struct Case {
        const char* name;
        std::function<Answer(milliseconds)> ask;
        milliseconds deadline;
        Answer answer;
        int tries = 1; // the moment a display closes falls before or after the first write
    };
    std::vector<Case> cases;
    const OrletTest::FakeXDisplay silentX(OrletTest::FakeXDisplay::Kind::silent), closingX(OrletTest::FakeXDisplay::Kind::closing);
    const OrletTest::VirtualXServer xServer;
    const DisplayCheck::XConnection desktop = DisplayCheck::connectToXServer(xServer.display()).connection;
    ASSERT_TRUE(desktop);
    const auto x = [](const std::string& display) {
        return [display](milliseconds within) { return DisplayCheck::xServerAnswers(display, within); };
    };
    const auto wayland = [](const std::string& socket) {
        return [socket](milliseconds within) { return DisplayCheck::compositorAnswers(socket, within); };
    };
    const OrletTest::ListeningSocket silentCompositor(runtime / "wayland-silent");
    const OrletTest::ClosingSocket closingCompositor(runtime / "wayland-closing");
    cases = {
        {"an X display that never reads", x(silentX.display()), shortly, Answer::late},
        {"an X display that closes at once", x(closingX.display()), live, Answer::unreachable, 3000},
        {"an X server", x(xServer.display()), live, Answer::answered},
        {"a compositor's socket that never reads", wayland(runtime / "wayland-silent"), shortly, Answer::late},
        {"a compositor's socket that closes at once", wayland(runtime / "wayland-closing"), live, Answer::unreachable, 300},
    };
    std::unique_ptr<OrletTest::VirtualCompositor> compositor;
    try {
        compositor = std::make_unique<OrletTest::VirtualCompositor>(runtime.path(), "wayland-live");
        cases.push_back({"a compositor", wayland(compositor->socket()), live, Answer::answered});
    } catch (const std::exception& missing) {
        std::cerr << "no compositor of the test's own, so none that answers: " << missing.what() << "\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < c.tries; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(c.ask(c.deadline), c.answer) << "attempt " << attempt;
            const auto took = std::chrono::steady_clock::now() - start;
            if (c.answer == Answer::late) {
                EXPECT_GE(took, c.deadline);
            }
            // Within its deadline, and the scheduler's moment.
            EXPECT_LT(took, c.deadline + std::chrono::seconds(2));
        }
    }
}

// Qt is given the list of platforms from the first one whose display answered, so it does not
// try one before that did not answer in time, and waits for it without limit.
TEST(DisplayCheck, QtTakesThePlatformsFromTheOneWhoseDisplayAnswered)
{
    using Variables = DisplayCheck::Variables;
    struct Case {
        const char* name;
        Variables variables;
        std::vector<std::string> arguments;
        Answer xServer, compositor;
        DisplayCheck::Verdict verdict;
    };
    const std::vector<std::string> plain{"VeltraneOrlet"};
    const Answer yes = Answer::answered, late = Answer::late, no = Answer::unreachable;
    const std::string inRuntime = " (WAYLAND_DISPLAY) in /run/user/1000";
    const Case cases[] = {
        {"Qt's default, the compositor late", {":0", "wayland-0", ""}, plain, yes, late, {std::nullopt, "xcb", "the display :0 (DISPLAY)"}},
        {"Qt's default, the compositor answers", {":0", "wayland-0", ""}, plain, yes, yes,
         {std::nullopt, "wayland;xcb", "the display wayland-0" + inRuntime}},
        {"X11 alone", {":0", "", ""}, plain, yes, no, {std::nullopt, "xcb", "the display :0 (DISPLAY)"}},
        {"a list with options, the first late", {":0", "wayland-0", "wayland:option;xcb:nograb"}, plain, yes, late,
         {std::nullopt, "xcb:nograb", "the display :0 (DISPLAY)"}},
        {"a list whose first answers", {":0", "wayland-0", "xcb;wayland"}, plain, yes, yes,
         {std::nullopt, "xcb;wayland", "the display :0 (DISPLAY)"}},
        {"a platform of its own", {"", "", "offscreen"}, plain, no, no, {std::nullopt, "offscreen"}},
        {"an unknown one first", {":0", "", "bogus;xcb"}, plain, yes, no, {std::nullopt, "xcb", "the display :0 (DISPLAY)"}},
        {"the switch", {":0", "", "offscreen"}, {"VeltraneOrlet", "-platform", "wayland;xcb"}, yes, late,
         {std::nullopt, "xcb", "the display :0 (DISPLAY)"}},
        {"both late", {":0", "wayland-0", ""}, plain, late, late,
         {"Qt's default wayland;xcb but the display wayland-0" + inRuntime +
              " or the display :0 (DISPLAY) did not answer in time, within 0.25 seconds",
          ""}},
        {"one late, one gone", {":0", "wayland-0", ""}, plain, no, late,
         {"Qt's default wayland;xcb but cannot connect to the display :0 (DISPLAY) and the display wayland-0" + inRuntime +
              " did not answer in time, within 0.25 seconds",
          ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayCheck::Answers answers{[&c](const std::string&, milliseconds) { return c.xServer; },
                                      [&c](const std::string&, milliseconds) { return c.compositor; }, milliseconds(250)};
        const DisplayCheck::Verdict verdict =
            DisplayCheck::examine(c.arguments, inARuntimeFolder(c.variables), everyPlatform, answers);
        EXPECT_EQ(verdict.missing, c.verdict.missing);
        EXPECT_EQ(verdict.platforms, c.verdict.platforms);
        EXPECT_EQ(verdict.display, c.verdict.display);
    }
}

// The check of the process keeps its connection to the X server that answered, for as long as Qt
// needs to make its own: a server without other clients would start itself anew as the check's
// connection closes, and turn Qt away meanwhile. A platform of its own needs no connection.
TEST(DisplayCheck, TheXServerThatAnsweredIsHeldForQt)
{
    const OrletTest::VirtualXServer xServer;
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", xServer.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const DisplayCheck::ProcessVerdict held = DisplayCheck::examineProcess({"VeltraneOrlet"});
    EXPECT_EQ(held.verdict.missing, std::nullopt);
    EXPECT_EQ(held.verdict.platforms, "xcb");
    ASSERT_TRUE(held.xServer);
    EXPECT_FALSE(held.compositor);
    // Connections that come and go meanwhile are all taken, as Qt's will be.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(DisplayCheck::xServerAnswers(xServer.display()), Answer::answered) << i;

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const DisplayCheck::ProcessVerdict none = DisplayCheck::examineProcess({"VeltraneOrlet"});
    EXPECT_EQ(none.verdict.missing, std::nullopt);
    EXPECT_FALSE(none.xServer);
    ::unsetenv("DISPLAY");
}

// A compositor that answered keeps the connection of its round trip for Qt's Wayland platform to
// take over: the round trip and its answers are read whole, so the client library starts on it
// where it would start on a connection of its own.
TEST(DisplayCheck, TheCompositorThatAnsweredHandsItsConnectionToQt)
{
    OrletTest::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    std::unique_ptr<OrletTest::VirtualCompositor> compositor;
    try {
        compositor = std::make_unique<OrletTest::VirtualCompositor>(runtime.path(), "wayland-live");
    } catch (const std::exception& missing) {
        GTEST_SKIP() << missing.what();
    }
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-live", 1);
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    const DisplayCheck::ProcessVerdict found = DisplayCheck::examineProcess({"VeltraneOrlet"});
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(found.verdict.missing, std::nullopt);
    EXPECT_EQ(found.verdict.platforms, "wayland");
    ASSERT_TRUE(found.compositor);
    EXPECT_FALSE(OrletCore::platform::hungUp(found.compositor.get()));
    // Nothing more is waiting on it: the next thing the compositor says answers the client's next
    // request.
    std::string left;
    EXPECT_EQ(OrletCore::platform::receiveExactly(found.compositor.get(), 1, left,
                                                 std::chrono::steady_clock::now() + milliseconds(200)),
              OrletCore::platform::Exchanged::late);
}

// Qt looks for platform plugins in the "platforms" folder of each folder of QT_PLUGIN_PATH, of its
// own plugins and of the program's, and in the one folder that its switch or
// QT_QPA_PLATFORM_PLUGIN_PATH names.
TEST(DisplayCheck, PlatformPluginsAreLookedForWhereQtLooks)
{
    using Variables = DisplayCheck::Variables;
    struct Case {
        const char* name;
        Variables variables;
        std::vector<std::string> arguments;
        std::vector<std::string> folders;
    };
    const std::vector<std::string> plain{"VeltraneOrlet"};
    const Case cases[] = {
        {"Qt's and the program's", {}, plain, {"/qt/plugins/platforms", "/opt/pellum/platforms"}},
        {"QT_PLUGIN_PATH first",
         {.pluginPath = "/a::/b"},
         plain,
         {"/a/platforms", "/b/platforms", "/qt/plugins/platforms", "/opt/pellum/platforms"}},
        {"QT_QPA_PLATFORM_PLUGIN_PATH as it is",
         {.platformPluginPath = "/c"},
         plain,
         {"/qt/plugins/platforms", "/opt/pellum/platforms", "/c"}},
        {"the switch before the variable",
         {.platformPluginPath = "/c"},
         {"VeltraneOrlet", "-platformpluginpath", "/d"},
         {"/qt/plugins/platforms", "/opt/pellum/platforms", "/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayCheck::platformFolders(c.arguments, c.variables, "/qt/plugins", "/opt/pellum"), c.folders);
    }
}

// The names a folder's platform plugins answer to are those their metadata gives, whatever their
// files are called; other plugins and other files answer to none.
TEST(DisplayCheck, APlatformPluginAnswersToTheNamesItsMetadataGives)
{
    const std::string qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    const DisplayCheck::PlatformPlugins here = DisplayCheck::platformPluginsIn({qtPlugins + "/platforms"});
    for (const char* name : {"minimal", "offscreen", "wayland", "wayland-egl", "xcb"})
        EXPECT_TRUE(std::binary_search(here.names.begin(), here.names.end(), std::string(name))) << name;

    OrletTest::TempDir folder;
    namespace fs = std::filesystem;
    fs::copy_file(qtPlugins + "/platforms/libqwayland-generic.so", folder / "libqelsewhere.so");
    fs::copy_file(qtPlugins + "/imageformats/libqsvg.so", folder / "libqsvg.so");
    folder.writeFile("libqnothing.so", "not a plugin");
    folder.writeFile("README", "");
    const DisplayCheck::PlatformPlugins copied = DisplayCheck::platformPluginsIn({folder.path(), folder / "missing"});
    EXPECT_EQ(copied.names, std::vector<std::string>{"wayland"});
    EXPECT_EQ(copied.folders, (std::vector<std::string>{folder.path(), folder / "missing"}));
}

} // namespace
