#pragma once

#include "OrletCore/scanning/Coverage.hpp"
#include "OrletCore/scanning/FileKind.hpp"
#include "OrletCore/treemap/TreemapTile.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace OrletCore {
class FileTree;
}

// Turns one folder of a scanned tree into the flat list of tiles the map draws, and finds the tile
// under a point. Pure functions, safe on any thread.
namespace OrletCore::TreemapModel {

// A child whose share of the area is below this is gathered into the smaller-items tile; a
// rectangle whose area is not above it is not laid out at all.
inline constexpr double minimumTileArea = 30.0;
// Height of the label strip at the top of an opened folder tile.
inline constexpr double headerHeight = 16.0;
// Inset of an opened folder's children from its left, right and bottom edges.
inline constexpr double padding = 2.0;

// The tiles of `focus` in `rect`, in drawing order: a tile always comes before the tiles inside
// it. Folders open down to `maxDepth`; the coverage adds a "Not measured" tile at the root. Once
// `tileLimit` tiles exist no level keeps more items and no folder opens, though items an outer
// level already kept still get their tiles. `focus` must be a node of the tree.
std::vector<TreemapTile> tiles(const FileTree& tree, std::int64_t focus, const TreemapRect& rect,
                               std::int64_t maxDepth, const std::optional<Coverage>& coverage,
                               std::int64_t tileLimit);

// The last tile in the list that contains the point: the deepest tile under it.
std::optional<TreemapTile> hit(std::span<const TreemapTile> tiles, double x, double y);

// The colour of an unopened tile: a file's or package's own kind; for a plain folder the kind of
// its largest child, followed down to the first item that is not a plain folder (`folder` when a
// plain folder on the way is empty).
FileKind representativeKind(const FileTree& tree, std::int64_t node);

} // namespace OrletCore::TreemapModel
