#include "VeltraneOrlet/views/common/Tick.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace VeltraneOrlet::Tick {
namespace {

// The style in effect, with check boxes drawn by `paint` (its own box outline is a shade darker
// than the window colour, nearly invisible on a dark card).
class TickStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QStyle::State state = option->state;
        const Qt::CheckState check = state.testFlag(State_On)         ? Qt::Checked
                                     : state.testFlag(State_NoChange) ? Qt::PartiallyChecked
                                                                      : Qt::Unchecked;
        paint(painter, QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), check, state.testFlag(State_Enabled));
    }
};

} // namespace

void paint(QPainter* painter, const QRectF& box, Qt::CheckState state, bool enabled)
{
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
            const QPointF points[] = {{box.left() + box.width() * 0.24, box.top() + box.height() * 0.52},
                                      {box.left() + box.width() * 0.43, box.top() + box.height() * 0.72},
                                      {box.left() + box.width() * 0.77, box.top() + box.height() * 0.30}};
            painter->drawPolyline(points, 3);
        }
    }
    painter->restore();
}

void installIntoStyle()
{
    if (dynamic_cast<TickStyle*>(QApplication::style())) return;
    // The application takes ownership of the new style; the proxy makes and owns the Fusion style
    // it wraps.
    QApplication::setStyle(new TickStyle(QStringLiteral("Fusion")));
}

} // namespace VeltraneOrlet::Tick
