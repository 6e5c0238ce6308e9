/*
 * Draws a tick box in one of three states, scaling the mark with the box while the corner radius
 * and pen widths stay fixed. Colours come from the theme at each call, so a repaint after a change
 * of appearance picks up the new ones.
 */
#include "VeltraneOrlet/views/common/Tick.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPainter>

namespace VeltraneOrlet::Tick {

void paint(QPainter* painter, const QRectF& box, Qt::CheckState state, bool enabled)
{
    // Pen, brush, opacity and render hint are put back at the end, so the caller's painter is
    // unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter->setOpacity(0.35);
    if (state == Qt::Unchecked) {
        painter->setPen(QPen(Theme::secondaryText(), 1));
        painter->setBrush(Theme::card());
        painter->drawRoundedRect(box, 3, 3);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::accent());
        painter->drawRoundedRect(box, 3, 3);
        QPen mark(Qt::white, 1.8);
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        if (state == Qt::PartiallyChecked) {
            const qreal middle = box.center().y();
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, middle),
                              QPointF(box.right() - box.width() * 0.25, middle));
        } else {
            // In a 20 by 20 box at the origin the mark runs from (4.8, 10.4) down to (8.6, 14.4)
            // and up to (15.4, 6).
            const QPointF points[] = {{box.left() + box.width() * 0.24, box.top() + box.height() * 0.52},
                                      {box.left() + box.width() * 0.43, box.top() + box.height() * 0.72},
                                      {box.left() + box.width() * 0.77, box.top() + box.height() * 0.30}};
            painter->drawPolyline(points, 3);
        }
    }
    painter->restore();
}

} // namespace VeltraneOrlet::Tick
