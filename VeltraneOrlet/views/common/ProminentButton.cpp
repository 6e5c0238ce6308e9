#include "VeltraneOrlet/views/common/ProminentButton.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace VeltraneOrlet {
namespace {

constexpr int horizontalPadding = 12;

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
    int width = metrics.horizontalAdvance(option.text) + 2 * horizontalPadding;
    if (!icon().isNull()) width += option.iconSize.width() + 7;
    const int height = std::max(QPushButton::sizeHint().height(), metrics.height() + 10);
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
    const QRectF body = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    painter.fillPath(shape, fill);
    if (hasFocus() && isEnabled()) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }

    QStyleOptionButton option;
    initStyleOption(&option);
    painter.setPen(label);
    QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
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
