#pragma once

#include "OrletCore/scanning/VolumeInfo.hpp"

#include <QWidget>

namespace VeltraneOrlet {

class AppModel;
class Card;

// "This Mac’s disk": the volume's used, free and available figures, a usage bar, what the system
// frees by itself, what other volumes of the disk hold and what sits in the Trash. Follows the
// model's volume figures and Trash size.
class VolumeCard final : public QWidget {
    Q_OBJECT

public:
    explicit VolumeCard(AppModel& model, QWidget* parent = nullptr);

    Card* card() const { return card_; }

private:
    void refresh();

    AppModel& model_;
    Card* card_;
};

// The bar of the volume's use: used in the accent, other volumes in the not-measured grey, the
// rest faintly, in a rounded bar 10 high.
class UsageBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 10;
    static constexpr qreal radius = 5;

    explicit UsageBar(const OrletCore::VolumeInfo& volume, QWidget* parent = nullptr);

    const OrletCore::VolumeInfo& volume() const { return volume_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrletCore::VolumeInfo volume_;
};

} // namespace VeltraneOrlet
