/*
 * Draws a single line of text, cut to the width inside the margins. The cut text is not stored:
 * painting, isElided() and the tooltip work it out afresh from the text, font, mode and width. The
 * tooltip must therefore be refreshed after a change of text, font or width, and the layout told
 * when the text or font alters the size hints.
 */
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QEvent>
#include <QPainter>

namespace VeltraneOrlet {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), text_(text), mode_(mode)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateTooltip();
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    updateTooltip();
    update();
}

QString ElidedLabel::oneLine() const { return Text::oneLine(text_); }

QString ElidedLabel::shownText() const { return Text::elided(oneLine(), font(), mode_, contentsRect().width()); }

bool ElidedLabel::isElided() const { return shownText() != oneLine(); }

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    // Alignment moves the line without changing its size or cut, so a repaint is enough.
    alignment_ = alignment;
    update();
}

void ElidedLabel::setTone(std::optional<Theme::Tone> tone)
{
    tone_ = tone;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(oneLine()) + margins.left() + margins.right() + 1,
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("\u2026")) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = tone_ ? Theme::toneColor(*tone_) : palette().color(QPalette::WindowText);
    // Neither colour source is asked for a disabled shade, so half the opacity marks that state.
    if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.5f);
    painter.setPen(color);
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTooltip();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateTooltip();
    }
}

void ElidedLabel::updateTooltip() { setToolTip(isElided() ? Text::forTooltip(text_) : QString()); }

} // namespace VeltraneOrlet
