/*
 * Draws the volume's use as three adjoining segments, from a copy of the figures that setVolume()
 * replaces. The widths are worked out at each paint, so they follow a resize as well as new
 * figures.
 */
#include "VeltraneOrlet/views/screens/overview/UsageBar.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"

#include <QPainter>
#include <QPainterPath>

namespace VeltraneOrlet {

UsageBar::UsageBar(const OrletCore::VolumeInfo& volume, QWidget* parent) : QWidget(parent), volume_(volume)
{
    setObjectName(QStringLiteral("usageBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::setVolume(const OrletCore::VolumeInfo& volume)
{
    volume_ = volume;
    update();
}

void UsageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The clip must be set before the fills: the segments are plain rectangles, and it alone
    // rounds the bar's ends, whichever segment reaches them.
    painter.setClipPath(shape);

    const OverviewFigures::UsageSegments segments = OverviewFigures::usageSegments(volume_, width());
    QColor reserved = Theme::notMeasured();
    reserved.setAlphaF(0.5f);
    QColor rest = Theme::accent();
    rest.setAlphaF(0.12f);
    painter.fillRect(QRectF(0, 0, segments.used, height), Theme::accent());
    // Each segment starts where the one before it ends.
    painter.fillRect(QRectF(segments.used, 0, segments.reserved, height), reserved);
    painter.fillRect(QRectF(segments.used + segments.reserved, 0, segments.rest, height), rest);
}

} // namespace VeltraneOrlet
