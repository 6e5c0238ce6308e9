#pragma once

#include "VeltraneOrlet/views/common/WindowFocus.hpp"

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

    // Brings the main window back for a later start, with what that start's desktop gave it, as
    // far as the platform lets it; `done` hears whether it came forward.
    void bringBack(const WindowFocus::Activation& activation, std::function<void(bool shown)> done);

    // Brings the main window back when a later start asks. When it cannot listen it says so on
    // standard error and answers why.
    std::optional<QString> takeHandOvers(SingleInstance& instance);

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
    WindowFocus::PlatformSteps steps_;
};

} // namespace VeltraneOrlet
