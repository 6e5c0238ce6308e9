/*
 * Paints a ring of spokes whose strongest one moves on a step at each timer tick. The timer runs
 * from the show event to the hide event, so a hidden spinner asks for no repaints. A tick only
 * advances the step and requests a repaint; painting works out every spoke's strength from that
 * step.
 */
#include "VeltraneOrlet/views/common/Spinner.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace VeltraneOrlet {
namespace {

constexpr int spokes = 12;
constexpr int stepMilliseconds = 80;

} // namespace

Spinner::Spinner(Size size, QWidget* parent) : QWidget(parent), side_(int(size))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(side_, side_);
}

QSize Spinner::sizeHint() const { return {side_, side_}; }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double outer = side_ / 2.0 - 1;
    const double inner = outer * 0.45;
    QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is the darkest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        // The alpha falls from 0.85 at age 0 to 0.20 at age 11. With step_ at 2, spoke 3 has age
        // (2 - 3 + 12) % 12 = 11, the faintest.
        color.setAlphaF(float(0.85 - 0.65 * age / (spokes - 1)));
        painter.setPen(QPen(color, std::max(1.5, side_ / 10.0), Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points up and grows clockwise, as y runs downwards: spoke 3 points right.
        const double angle = 2 * M_PI * i / spokes;
        painter.drawLine(QPointF(inner * std::sin(angle), -inner * std::cos(angle)),
                         QPointF(outer * std::sin(angle), -outer * std::cos(angle)));
    }
}

void Spinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    step_ = (step_ + 1) % spokes;
    update();
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start(stepMilliseconds, this);
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace VeltraneOrlet
