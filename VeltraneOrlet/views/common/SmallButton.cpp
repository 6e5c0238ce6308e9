/*
 * Measures and builds a push button of fixed size; sizeFor() gives the body alone, and sizeHint()
 * adds the ring's margins to it.
 */
#include "VeltraneOrlet/views/common/SmallButton.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"

#include <QFontMetrics>

namespace VeltraneOrlet {
namespace {

constexpr int sidePadding = 10, extraHeight = 8;

} // namespace

QFont SmallButton::font() { return Fonts::callout(); }

QSize SmallButton::sizeFor(const QString& text)
{
    const QFontMetrics metrics(font());
    QString shown = text;
    // "A && B" is measured as "A & B"; a single "&" still counts towards the width.
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return {metrics.horizontalAdvance(shown) + 2 * sidePadding, metrics.height() + extraHeight};
}

SmallButton::SmallButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // The same font sizeFor() measures with, so the text fits the hint.
    setFont(font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SmallButton::sizeHint() const
{
    // The body a list draws, and the room of the focus ring around it.
    return sizeFor(text()).grownBy(FocusMark::ringMargins);
}

} // namespace VeltraneOrlet
