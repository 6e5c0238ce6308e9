#include "VeltraneOrlet/views/common/ElidedButton.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace VeltraneOrlet {
namespace {

// The shortest the text is cut to: its first word and "…".
QString shortest(const QString& text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return (space > 0 ? text.left(space) : text.left(1)) + QStringLiteral("\u2026");
}

} // namespace

ElidedButton::ElidedButton(QWidget* parent) : QPushButton(parent) {}

void ElidedButton::setWholeText(const QString& text)
{
    whole_ = Text::oneLine(text);
    setAccessibleName(whole_);
    updateGeometry();
    elide();
}

bool ElidedButton::isElided() const
{
    return text() != Text::forButton(whole_);
}

QSize ElidedButton::sizeFor(const QString& text) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = Text::forButton(text);
    const QSize content = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, option.text);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize ElidedButton::sizeHint() const
{
    return sizeFor(whole_);
}

QSize ElidedButton::minimumSizeHint() const
{
    return sizeFor(shortest(whole_)).boundedTo(sizeHint());
}

void ElidedButton::elide()
{
    // The room the style keeps around the text, measured on the whole text: a short text may be
    // given a button wider than it needs.
    const int around = sizeFor(whole_).width() - fontMetrics().horizontalAdvance(whole_);
    const QString shown = Text::elided(whole_, font(), Qt::ElideRight, std::max(0, width() - around));
    setText(Text::forButton(shown));
    setToolTip(shown == whole_ ? QString() : Text::forTooltip(whole_));
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

} // namespace VeltraneOrlet
