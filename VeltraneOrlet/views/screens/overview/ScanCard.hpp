#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace VeltraneOrlet {

class AppModel;
class Card;
class Spinner;

// The biggest items of the last scan, or of the running one, with the scan's status in the header
// and, after a whole-disk scan, how much of the volume's used space it measured. Before any scan
// (and for an empty tree) it offers the two ways to start one. Its controls are made once and
// shown as the scan goes, so the keyboard stays on the one it is on while the rows change.
class ScanCard final : public QWidget {
    Q_OBJECT

public:
    explicit ScanCard(AppModel& model, QWidget* parent = nullptr);

    Card* card() const { return card_; }

private:
    void refreshStatus();
    void refreshContent();

    AppModel& model_;
    Card* card_;
    QWidget* status_;
    Spinner* spinner_;
    QLabel* statusText_;
    QWidget* buttons_; // the two ways to start a scan
    QWidget* biggest_; // the rows, the coverage after a whole-disk scan, and "Open the Map"
    QVBoxLayout* biggestLines_;
    std::vector<QWidget*> made_; // the rows and the coverage, as they are now
};

} // namespace VeltraneOrlet
