#include "VeltraneOrlet/views/screens/map/MapPaint.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QPainter>

namespace VeltraneOrlet::MapPaint {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Each line cut with "…" where it is wider than the rectangle; lines below its bottom are left out.
void drawLines(QPainter& painter, const QRectF& rect, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    double y = rect.top();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (y + metrics.height() > rect.bottom() + 0.5) break;
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         Text::elided(line, painter.font(), Qt::ElideRight, rect.width()));
        y += metrics.height();
    }
}

} // namespace VeltraneOrlet::MapPaint
