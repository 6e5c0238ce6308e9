#pragma once

#include <QWidget>

namespace VeltraneOrlet {

class AppModel;
class ScanButtons;
class Spinner;

// What the list screens show while there is no scanned tree: why the list is empty, the two ways
// to start a scan (disabled while access counts as missing or a scan runs) and, while a scan runs,
// a spinner.
class ScanFirst final : public QWidget {
    Q_OBJECT

public:
    explicit ScanFirst(AppModel& model, QWidget* parent = nullptr);

    ScanButtons* buttons() const { return buttons_; }
    Spinner* spinner() const { return spinner_; }

private:
    void refresh();

    AppModel& model_;
    ScanButtons* buttons_;
    Spinner* spinner_;
};

} // namespace VeltraneOrlet
