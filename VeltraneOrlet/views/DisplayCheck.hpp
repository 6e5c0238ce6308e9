#pragma once

#include <optional>
#include <string>
#include <vector>

// Whether Qt will find a display to show the windows on, asked before the application object is
// made: Qt aborts the process when it finds none, with advice that does not fit.
namespace VeltraneOrlet::DisplayCheck {

// What says where windows go: the desktop's displays, the platform picked for Qt and where Qt
// looks for the plugins of platforms.
struct Variables {
    std::string display = {};            // DISPLAY, for X11 ("xcb")
    std::string waylandDisplay = {};     // WAYLAND_DISPLAY
    std::string platform = {};           // QT_QPA_PLATFORM
    std::string sessionType = {};        // XDG_SESSION_TYPE: "wayland" makes Wayland Qt's first choice
    std::string pluginPath = {};         // QT_PLUGIN_PATH: more folders of plugins, ':' between them
    std::string platformPluginPath = {}; // QT_QPA_PLATFORM_PLUGIN_PATH: one more folder of platform plugins
};
Variables variablesOfProcess();

// The platforms Qt has a plugin for: the folders it looks in and the names their plugins answer
// to, in lower case, sorted.
struct PlatformPlugins {
    std::vector<std::string> folders;
    std::vector<std::string> names;
};
PlatformPlugins platformPluginsOfProcess(const std::vector<std::string>& arguments, const Variables& variables);

// The folders Qt looks in for platform plugins: the "platforms" folder of each folder of
// QT_PLUGIN_PATH, of Qt's own plugins and of the program's folder, and the folder that Qt's
// "-platformpluginpath" switch names, else QT_QPA_PLATFORM_PLUGIN_PATH.
std::vector<std::string> platformFolders(const std::vector<std::string>& arguments, const Variables& variables,
                                         const std::string& qtPlugins, const std::string& programFolder);

// The names the platform plugins in `folders` answer to. Each plugin's own list of names is read
// from the metadata in its file, as Qt reads it, without loading the plugin: the file's name does
// not tell ("libqwayland-generic.so" answers to "wayland").
PlatformPlugins platformPluginsIn(std::vector<std::string> folders);

// Why Qt would have no display to show windows on, or nothing when it has one. The platform is
// Qt's "-platform" switch, else QT_QPA_PLATFORM (a list tried in order, "wayland;xcb", each name
// with options after a colon), else Qt's default here: xcb, after wayland when WAYLAND_DISPLAY is
// set or the session is Wayland's. Qt takes the first name of the list that has a plugin among
// `plugins` and its display: X11 needs DISPLAY and Wayland WAYLAND_DISPLAY; a platform that draws
// without a desktop (offscreen, minimal, vnc …) is a display of its own. When none does, the
// answer says what each lacks: a variable, or a plugin, with the platforms there are plugins for.
std::optional<std::string> missingDisplay(const std::vector<std::string>& arguments, const Variables& variables,
                                          const PlatformPlugins& plugins);

// The same for this process, its variables and the plugins Qt would find.
std::optional<std::string> missingDisplayOfProcess(const std::vector<std::string>& arguments);

} // namespace VeltraneOrlet::DisplayCheck
