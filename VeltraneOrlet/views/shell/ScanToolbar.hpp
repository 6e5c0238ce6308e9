#pragma once

#include <QToolBar>

class QToolButton;

namespace VeltraneOrlet {

class AppModel;

// The scan control at the toolbar's trailing end: while a scan runs, "Cancel Scan"; otherwise the
// "Scan" menu, whose click scans again what was last asked for and whose items are the model's pair
// of scan actions. The menu is disabled, as the pair is, while Full Disk Access counts as missing.
class ScanToolbar final : public QToolBar {
    Q_OBJECT

public:
    explicit ScanToolbar(AppModel& model, QWidget* parent = nullptr);

    QToolButton* scanButton() const { return scan_; }
    QToolButton* cancelButton() const { return cancel_; }

private:
    void refresh();

    AppModel& model_;
    QToolButton* scan_;
    QToolButton* cancel_;
    QAction* scanPlace_;
    QAction* cancelPlace_;
};

} // namespace VeltraneOrlet
