/*
 * Derives a tile's look from the tile alone: geometry, opacity, hatching and label. The functions
 * keep no state and paint nothing; those that need the tile's rectangle as a QRectF share rect().
 */
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <algorithm>
#include <variant>

namespace VeltraneOrlet::TilePaint {

QRectF rect(const OrletCore::TreemapTile& tile)
{
    return {tile.rect.x, tile.rect.y, tile.rect.width, tile.rect.height};
}

bool isPainted(const OrletCore::TreemapTile& tile)
{
    return tile.rect.width >= 1 && tile.rect.height >= 1;
}

QRectF outline(const OrletCore::TreemapTile& tile)
{
    return rect(tile).adjusted(0.5, 0.5, -0.5, -0.5);
}

double cornerRadius(const OrletCore::TreemapTile& tile)
{
    // A tile 8 wide and 40 high gets a radius of 2; from 16 by 16 upwards it stays at 4.
    return std::min({4.0, tile.rect.width / 4, tile.rect.height / 4});
}

// Ordinary tiles grow denser with depth up to 0.85, reached at depth 3. At depth 2 the opacity is
// 0.75, and hovering brings it to the cap of 1.
double fillOpacity(const OrletCore::TreemapTile& tile, bool hovered)
{
    const auto depth = static_cast<double>(tile.depth);
    double opacity = 0;
    if (tile.showsChildren) opacity = 0.1 + 0.05 * depth;
    else if (std::holds_alternative<OrletCore::TreemapTile::Content::SmallerItems>(tile.content.value)) opacity = 0.25;
    else opacity = 0.55 + std::min(0.1 * depth, 0.3);
    return hovered ? std::min(opacity + 0.25, 1.0) : opacity;
}

bool isHatched(const OrletCore::TreemapTile& tile)
{
    return std::holds_alternative<OrletCore::TreemapTile::Content::NotMeasured>(tile.content.value);
}

std::vector<QLineF> hatching(const OrletCore::TreemapTile& tile)
{
    std::vector<QLineF> lines;
    const QRectF r = rect(tile);
    const double h = r.height();
    // Starting one height left of the tile lets lines cross its upper left corner. For left 0,
    // width 20 and height 30, x runs through -30, -20, -10, 0 and 10.
    for (double x = r.left() - h; x < r.right(); x += hatchSpacing) lines.emplace_back(x, r.bottom(), x + h, r.top());
    return lines;
}

Label label(const OrletCore::TreemapTile& tile)
{
    const QRectF r = rect(tile);
    const QString size = Text::of(OrletCore::ByteFormat::string(tile.bytes));
    // A name is one line of plain characters, whatever breaks or direction marks it holds.
    const QString name = Text::oneLine(Text::of(tile.label));
    if (tile.showsChildren) {
        // The limit is exclusive: a frame exactly 50 wide returns the default label, whose style
        // is none.
        if (!(r.width() > 50)) return {};
        return {Label::Style::frame, QRectF(r.left() + 5, r.top() + 2, r.width() - 10, 13),
                name + QStringLiteral("  ") + size};
    }
    if (!(r.width() > 70 && r.height() > 30)) return {};
    return {Label::Style::plain, r.adjusted(6, 5, -6, -5), name + QLatin1Char('\n') + size};
}

} // namespace VeltraneOrlet::TilePaint
