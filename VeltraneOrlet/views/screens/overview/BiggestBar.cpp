/*
 * Paints a row's bar over the leading part of the widget; the length is worked out from the two
 * byte counts and the current width at each paint, so a resize needs no stored length.
 */
#include "VeltraneOrlet/views/screens/overview/BiggestBar.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"

#include <QPainter>
#include <QPainterPath>

namespace VeltraneOrlet {

BiggestBar::BiggestBar(std::uint64_t bytes, std::uint64_t largest, QWidget* parent)
    : QWidget(parent), bytes_(bytes), largest_(largest)
{
    setObjectName(QStringLiteral("bar"));
    // With the height fixed, the layout stretches the widget only sideways.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double BiggestBar::barWidth() const
{
    return OverviewFigures::barWidth(bytes_, largest_, width());
}

void BiggestBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::accent();
    fill.setAlphaF(0.75f);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, barWidth(), height), radius, radius);
    painter.fillPath(bar, fill);
}

} // namespace VeltraneOrlet
