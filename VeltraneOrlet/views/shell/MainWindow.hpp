#pragma once

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QAction;

namespace VeltraneOrlet {

class AppModel;
class RootView;
class ScanToolbar;
class SheetHost;

// The one main window: the menu bar, the scan toolbar, the root view and the sheets over it.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1180, defaultHeight = 760;
    static constexpr int minimumWidth = 900, minimumHeight = 600;
    // The preference that holds where the window was and how large, as JSON.
    static constexpr const char* placePreference = "mainWindow";

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    RootView& rootView() const { return *rootView_; }
    ScanToolbar& scanToolbar() const { return *toolbar_; }
    SheetHost& sheets() const { return *sheets_; }

    // Keeps the window's place and size for the next start (not in an unattended run) when they
    // changed since they were last kept; closing the window does it too.
    void rememberPlace();

signals:
    void settingsRequested();
    void quitRequested();
    // The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Coming back to the window reads the volume's figures again: the disk may have changed
    // meanwhile.
    void changeEvent(QEvent* event) override;

private:
    // File: the two scans, "Cancel Scan", Settings and Quit; View: the seven screens; Help: About.
    void addFileMenu();
    void addViewMenu();
    void addHelpMenu();
    // The View menu's item of the screen shown.
    void checkScreen();
    // "Cancel Scan", and its key, only while a scan runs.
    void enableCancelScan();
    // The default size, as far as the primary screen's room holds it with a title bar above.
    QSize defaultSize() const;
    // The place and size kept by the last start, brought whole onto a screen; the default size when
    // there is none to use.
    void restorePlace();
    bool keepsPlace() const;
    // The place to keep when it differs from the one kept.
    std::optional<std::string> changedPlace() const;

    AppModel& model_;
    std::vector<QAction*> screenActions_; // in the sidebar's order
    QAction* cancelScan_ = nullptr;
    RootView* rootView_;
    ScanToolbar* toolbar_;
    SheetHost* sheets_;
};

} // namespace VeltraneOrlet
