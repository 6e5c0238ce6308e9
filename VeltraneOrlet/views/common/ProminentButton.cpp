#include "VeltraneOrlet/views/common/ProminentButton.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace VeltraneOrlet {
namespace {

constexpr int horizontalPadding = 12;
constexpr qreal bodyRadius = 6;

} // namespace

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionButton option;
    initStyleOption(&option);
    int width = metrics.horizontalAdvance(option.text) + 2 * horizontalPadding + 2 * FocusMark::ringRoom;
    if (!icon().isNull()) width += option.iconSize.width() + 7;
    // As high as the style's push button, whose height keeps the ring's room too.
    const int height = std::max(QPushButton::sizeHint().height(), metrics.height() + 10 + 2 * FocusMark::ringRoom);
    return {width, height};
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::accent();
    QColor label = Qt::white;
    if (!isEnabled()) {
        // A faded tint over the page, so the button reads as unavailable in either appearance.
        fill.setAlphaF(0.35f);
        label.setAlphaF(0.75f);
    } else if (isDown()) {
        fill = fill.darker(118);
    } else if (underMouse()) {
        fill = fill.lighter(108);
    }
    const QRectF body(rect().marginsRemoved(FocusMark::ringMargins));
    QPainterPath shape;
    shape.addRoundedRect(body, bodyRadius, bodyRadius);
    painter.fillPath(shape, fill);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The ring of every control that takes the keyboard, while the keyboard is in use, as the
    // style draws it.
    if (FocusMark::ringShown(option)) FocusMark::paintRing(&painter, QRectF(rect()), bodyRadius);

    painter.setPen(label);
    const int inset = horizontalPadding + FocusMark::ringRoom;
    QRect content = rect().adjusted(inset, 0, -inset, 0);
    if (!icon().isNull()) {
        const QSize iconSize = option.iconSize;
        const int textWidth = fontMetrics().horizontalAdvance(option.text);
        const int total = iconSize.width() + 6 + textWidth;
        const int left = content.x() + std::max(0, (content.width() - total) / 2);
        const QRect iconRect(left, (height() - iconSize.height()) / 2, iconSize.width(), iconSize.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, QIcon::Selected);
        content.setLeft(iconRect.right() + 7);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.text);
        return;
    }
    painter.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, option.text);
}

} // namespace VeltraneOrlet
