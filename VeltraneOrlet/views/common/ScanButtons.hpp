#pragma once

#include <QWidget>

class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class ProminentButton;

// Whether Full Disk Access counts as missing: the launch options do not allow scanning without it
// and the model's answer is not exactly "granted" (not yet probed counts as missing).
bool accessMissing(const AppModel& model);

// The two ways to start a scan, as they appear wherever a scan can start: "Scan Whole Disk" (the
// prominent button, scanning the data volume) and "Scan a Folder…" (asking for a folder). The row
// is disabled while access counts as missing and, when asked, while a scan runs.
class ScanButtons final : public QWidget {
    Q_OBJECT

public:
    enum class WhileScanning { enabled, disabled };

    ScanButtons(AppModel& model, WhileScanning whileScanning, int spacing = -1, QWidget* parent = nullptr);

    ProminentButton* wholeDisk() const { return wholeDisk_; }
    QPushButton* folder() const { return folder_; }

private:
    void refresh();

    AppModel& model_;
    WhileScanning whileScanning_;
    ProminentButton* wholeDisk_;
    QPushButton* folder_;
};

} // namespace VeltraneOrlet
