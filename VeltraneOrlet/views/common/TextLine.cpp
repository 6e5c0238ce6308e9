/*
 * Draws a text into one row, replacing line breaks before it measures and cuts the text, so the
 * width that is checked is that of the characters drawn.
 */
#include "VeltraneOrlet/views/common/TextLine.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QPainter>

namespace VeltraneOrlet {

void drawTextLine(QPainter* painter, const QRect& line, const QString& text, const QFont& font, const QColor& color,
                  Qt::TextElideMode elide, Qt::Alignment alignment)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(line, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                      Text::elided(Text::oneLine(text), font, elide, line.width()));
}

} // namespace VeltraneOrlet
