#pragma once

#include "OrletCore/treemap/TreemapRect.hpp"
#include "OrletCore/treemap/TreemapTile.hpp"

#include <QLineF>
#include <QRectF>
#include <QString>

#include <vector>

// How one tile of the map is painted, apart from the painter: its outline, opacities, hatching and
// label. Tiles are painted in list order, so an opened folder's frame lies under its children.
namespace VeltraneOrlet::TilePaint {

inline constexpr double strokeOpacity = 0.12, strokeWidth = 0.5;
inline constexpr double hoveredStrokeOpacity = 0.6, hoveredStrokeWidth = 1.5;
inline constexpr double hatchSpacing = 10, hatchOpacity = 0.18, hatchWidth = 1;
inline constexpr int frameLabelPixels = 10; // semibold
inline constexpr int plainLabelPixels = 11;

QRectF rect(const OrletCore::TreemapTile& tile);

// Tiles narrower or lower than a point are not painted; they can still be hovered and clicked.
bool isPainted(const OrletCore::TreemapTile& tile);

// The outline: the rectangle inset by half a point, with corners of min(4, w / 4, h / 4).
QRectF outline(const OrletCore::TreemapTile& tile);
double cornerRadius(const OrletCore::TreemapTile& tile);

double fillOpacity(const OrletCore::TreemapTile& tile, bool hovered);

// The not-measured tile's hatching: lines 45 degrees up to the right, 10 points apart, to be
// clipped to the outline.
std::vector<QLineF> hatching(const OrletCore::TreemapTile& tile);
bool isHatched(const OrletCore::TreemapTile& tile);

struct Label {
    enum class Style { none, frame, plain };
    Style style = Style::none;
    QRectF rect;
    QString text;
};
// An opened folder wider than 50 points: its name and size on one line in the strip above its
// children. Any other tile wider than 70 and higher than 30 points: the name over the size.
Label label(const OrletCore::TreemapTile& tile);

} // namespace VeltraneOrlet::TilePaint
