#pragma once

#include <QObject>

class QAction;

namespace VeltraneOrlet {

class AppModel;

// The two ways to start a scan as one pair of actions with one enabled rule: "Scan Whole Disk"
// (Ctrl+R, the data volume) and "Scan a Folder…" (Ctrl+O, asking for a folder), enabled while the
// model may start a scan. The main window's menu, the toolbar's menu and the screens' scan
// buttons all trigger this pair and follow its enabled state.
class ScanActions final : public QObject {
    Q_OBJECT

public:
    // The model's pair, made on first use. It lives as long as the model, so a screen made before
    // it joins the main window, or shown without one, finds the same pair as the window.
    static ScanActions& of(AppModel& model);

    QAction* wholeDisk() const { return wholeDisk_; }
    QAction* folder() const { return folder_; }

private:
    explicit ScanActions(AppModel& model);
    void refresh();

    AppModel& model_;
    QAction* wholeDisk_;
    QAction* folder_;
};

} // namespace VeltraneOrlet
