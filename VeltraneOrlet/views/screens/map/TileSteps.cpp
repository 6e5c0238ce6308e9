#include "VeltraneOrlet/views/screens/map/TileSteps.hpp"

#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"

#include <algorithm>
#include <limits>

namespace VeltraneOrlet::TileSteps {
namespace {

// Tiles that touch share an edge up to the rounding of the layout.
constexpr double touching = 0.5;

// One axis of a tile: where it starts and ends along it.
struct Span {
    double start, end;
};

Span along(const OrletCore::TreemapRect& rect, bool horizontal)
{
    return horizontal ? Span{rect.x, rect.x + rect.width} : Span{rect.y, rect.y + rect.height};
}

// How far `point` lies outside `span`; 0 inside it.
double outside(double point, Span span) { return std::max({span.start - point, point - span.end, 0.0}); }

} // namespace

std::vector<OrletCore::TreemapTile> level(const std::vector<OrletCore::TreemapTile>& tiles)
{
    std::vector<OrletCore::TreemapTile> shown;
    for (const OrletCore::TreemapTile& tile : tiles)
        if (tile.depth == 0 && TilePaint::isPainted(tile)) shown.push_back(tile);
    return shown;
}

std::optional<std::size_t> next(const std::vector<OrletCore::TreemapTile>& level, std::size_t from, Step step)
{
    if (level.empty()) return std::nullopt;
    if (step == Step::first) return 0;
    if (step == Step::last) return level.size() - 1;
    if (from >= level.size()) return std::nullopt;

    const bool horizontal = step == Step::left || step == Step::right;
    const bool forward = step == Step::right || step == Step::down;
    const Span current = along(level[from].rect, horizontal);
    const Span across = along(level[from].rect, !horizontal);
    const double middle = (across.start + across.end) / 2;

    std::optional<std::size_t> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (i == from) continue;
        const Span span = along(level[i].rect, horizontal);
        // Wholly beyond the current tile's edge, that way.
        const double gap = forward ? span.start - current.end : current.start - span.end;
        if (gap < -touching) continue;
        const double score = std::max(gap, 0.0) + 2 * outside(middle, along(level[i].rect, !horizontal));
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

} // namespace VeltraneOrlet::TileSteps
