#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "tests/support/TempDir.hpp"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace DisplayCheck = VeltraneOrlet::DisplayCheck;

// The platforms of Debian's Qt with its Wayland plugin, as the tests below find them.
const DisplayCheck::PlatformPlugins everyPlatform{
    {"/qt/plugins/platforms"},
    {"eglfs", "linuxfb", "minimal", "minimalegl", "offscreen", "vkkhrdisplay", "vnc", "wayland", "wayland-egl", "xcb"}};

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayCheck::missingDisplay(c.arguments, c.variables, everyPlatform), c.missing);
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
        EXPECT_EQ(DisplayCheck::missingDisplay(c.arguments, c.variables, c.plugins), c.missing);
    }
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
