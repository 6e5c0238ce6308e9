#pragma once

#include <QWidget>

class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class ProminentButton;

// The two ways to start a scan, as they appear on the screens: "Scan Whole Disk" (the prominent
// button, scanning the data volume) and "Scan a Folder…" (asking for a folder). They trigger the
// model's pair of scan actions, and the row is enabled as the pair is: while a scan may start.
class ScanButtons final : public QWidget {
    Q_OBJECT

public:
    explicit ScanButtons(AppModel& model, int spacing = -1, QWidget* parent = nullptr);

    ProminentButton* wholeDisk() const { return wholeDisk_; }
    QPushButton* folder() const { return folder_; }

private:
    ProminentButton* wholeDisk_;
    QPushButton* folder_;
};

} // namespace VeltraneOrlet
