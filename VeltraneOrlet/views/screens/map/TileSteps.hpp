#pragma once

#include "OrletCore/treemap/TreemapTile.hpp"

#include <cstddef>
#include <optional>
#include <vector>

// How the keyboard goes from tile to tile on the map: among the tiles of the level shown (the
// focused folder's own entries), as the eye goes across a treemap.
namespace VeltraneOrlet::TileSteps {

enum class Step { left, right, up, down, first, last };

// The tiles the keyboard goes among: the shown level's (depth 0) that are painted, in the layout's
// order (largest first).
std::vector<OrletCore::TreemapTile> level(const std::vector<OrletCore::TreemapTile>& tiles);

// Where `step` leads from `from` among `level`, or nothing (nowhere further that way). An arrow
// goes to a tile that lies wholly beyond the current one's edge in its direction, the one nearest
// to that edge and to the line through the current tile's middle: the neighbour straight across,
// as the eye goes. A tile off that line counts its distance from it twice, so a neighbour beside
// the line wins over one far along it; ties go to the larger tile. Home and End go to the first
// and the last tile.
std::optional<std::size_t> next(const std::vector<OrletCore::TreemapTile>& level, std::size_t from, Step step);

} // namespace VeltraneOrlet::TileSteps
