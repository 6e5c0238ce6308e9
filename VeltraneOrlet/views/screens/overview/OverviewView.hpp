#pragma once

#include <QScrollArea>

namespace VeltraneOrlet {

class AppModel;
class Card;
class ScanCard;
class VolumeCard;

// The first screen: one scrolling page of cards summarising the data volume and the last scan,
// and pointing to the sibling cleaner when it is installed. Everything comes from the model.
class OverviewView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int padding = 24, spacing = 18, maximumWidth = 900;

    explicit OverviewView(AppModel& model, QWidget* parent = nullptr);

    VolumeCard* volumeCard() const { return volume_; }
    ScanCard* scanCard() const { return scan_; }
    // Present only while the sibling application is installed.
    Card* siblingCard() const { return sibling_; }

protected:
    // Each time the page comes on screen, the volume's figures are read again.
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
    VolumeCard* volume_;
    ScanCard* scan_;
    Card* sibling_ = nullptr;
};

} // namespace VeltraneOrlet
