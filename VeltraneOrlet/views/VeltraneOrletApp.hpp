#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSystemTrayIcon;

namespace VeltraneOrlet {

class AppModel;
class MainWindow;
class SettingsWindow;
class SingleInstance;

// The windowed application around one model: the main window, the Settings window, the tray and
// what happens when the last window closes.
class VeltraneOrletApp final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // With a tray the process keeps running when the main window closes and the tray shows it
        // again; without one, closing the main window quits (nothing could reach it otherwise).
        bool trayAvailable = false;
        std::function<void()> quit; // ends the event loop
    };

    VeltraneOrletApp(AppModel& model, Options options, QObject* parent = nullptr);
    ~VeltraneOrletApp() override;

    MainWindow& mainWindow() { return *mainWindow_; }
    SettingsWindow& settingsWindow() { return *settingsWindow_; }
    QSystemTrayIcon* tray() { return tray_; }

    void showMainWindow();
    void showSettings();
    // Marks the tray icon and the main window's icon with a short label ("!" when disk space is
    // low and notifications cannot be shown); the mark stays until the process ends.
    void showBadge(const QString& label);

    // Shows the main window when a later start asks. When it cannot listen it says so on standard
    // error and answers why.
    std::optional<QString> takeHandOvers(SingleInstance& instance);

    // What says where windows go: the desktop's displays, the platform picked for Qt and where
    // Qt looks for the plugins of platforms.
    struct DisplayVariables {
        std::string display = {};            // DISPLAY, for X11 ("xcb")
        std::string waylandDisplay = {};     // WAYLAND_DISPLAY
        std::string platform = {};           // QT_QPA_PLATFORM
        std::string sessionType = {};        // XDG_SESSION_TYPE: "wayland" makes Wayland Qt's first choice
        std::string pluginPath = {};         // QT_PLUGIN_PATH: more folders of plugins, ':' between them
        std::string platformPluginPath = {}; // QT_QPA_PLATFORM_PLUGIN_PATH: one more folder of platform plugins
        static DisplayVariables ofProcess();
    };
    // The platforms Qt has a plugin for: the folders it looks in and the names their plugins
    // answer to, in lower case, sorted.
    struct PlatformPlugins {
        std::vector<std::string> folders;
        std::vector<std::string> names;
        static PlatformPlugins ofProcess(const std::vector<std::string>& arguments, const DisplayVariables& variables);
    };
    // The folders Qt looks in for platform plugins: the "platforms" folder of each folder of
    // QT_PLUGIN_PATH, of Qt's own plugins and of the program's folder, and the folder that Qt's
    // "-platformpluginpath" switch names, else QT_QPA_PLATFORM_PLUGIN_PATH.
    static std::vector<std::string> platformFolders(const std::vector<std::string>& arguments,
                                                    const DisplayVariables& variables, const std::string& qtPlugins,
                                                    const std::string& programFolder);
    // The names the platform plugins in `folders` answer to. Each plugin's own list of names is
    // read from the metadata in its file, as Qt reads it, without loading the plugin: the file's
    // name does not tell ("libqwayland-generic.so" answers to "wayland").
    static PlatformPlugins platformPluginsIn(std::vector<std::string> folders);
    // Why Qt would have no display to show windows on, or nothing when it has one. The platform
    // is Qt's "-platform" switch, else QT_QPA_PLATFORM (a list tried in order, "wayland;xcb", each
    // name with options after a colon), else Qt's default here: xcb, after wayland when
    // WAYLAND_DISPLAY is set or the session is Wayland's. Qt takes the first name of the list that
    // has a plugin among `plugins` and its display: X11 needs DISPLAY and Wayland WAYLAND_DISPLAY;
    // a platform that draws without a desktop (offscreen, minimal, vnc …) is a display of its
    // own. When none does, the answer says what each lacks: a variable, or a plugin, with the
    // platforms there are plugins for.
    static std::optional<std::string> missingDisplay(const std::vector<std::string>& arguments,
                                                     const DisplayVariables& variables, const PlatformPlugins& plugins);

    // The windowed process: one instance per home folder, the application object, the model and
    // the windows, then the event loop. Answers the exit status; the caller ends the process
    // without running destructors, so nothing waits for work still running.
    static int run(int& argc, char** argv, std::vector<std::string> arguments);

private:
    AppModel& model_;
    Options options_;
    MainWindow* mainWindow_;
    SettingsWindow* settingsWindow_;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace VeltraneOrlet
