#pragma once

#include "OrletCore/scanning/VolumeInfo.hpp"

#include <QWidget>

namespace VeltraneOrlet {

// The bar of the volume's use: used in the accent, the reserved space in the not-measured grey,
// the rest faintly, in a rounded bar 10 high.
class UsageBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 10;
    static constexpr qreal radius = 5;

    explicit UsageBar(const OrletCore::VolumeInfo& volume, QWidget* parent = nullptr);

    const OrletCore::VolumeInfo& volume() const { return volume_; }
    void setVolume(const OrletCore::VolumeInfo& volume);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrletCore::VolumeInfo volume_;
};

} // namespace VeltraneOrlet
