#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// What the map's canvases paint with, besides the tiles' own geometry.
namespace VeltraneOrlet::MapPaint {

// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

// Each line cut with "…" where it is wider than the rectangle; lines below its bottom are left out.
void drawLines(QPainter& painter, const QRectF& rect, const QString& text);

} // namespace VeltraneOrlet::MapPaint
