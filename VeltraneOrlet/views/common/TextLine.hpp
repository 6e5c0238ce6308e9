#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace VeltraneOrlet {

// Draws `text` on one line in `line`, vertically centred, elided as asked: the record text of the
// list delegates, on one line whatever line breaks or direction marks it holds.
void drawTextLine(QPainter* painter, const QRect& line, const QString& text, const QFont& font, const QColor& color,
                  Qt::TextElideMode elide = Qt::ElideRight, Qt::Alignment alignment = Qt::AlignLeft);

} // namespace VeltraneOrlet
