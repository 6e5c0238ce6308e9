#pragma once

#include "OrletCore/treemap/TreemapRect.hpp"

#include <span>
#include <vector>

// Squarified treemap layout: divides a rectangle among weights so that the pieces stay close to
// squares. Pure and safe on any thread; the same input always gives the same rectangles.
namespace OrletCore::TreemapLayout {

// One rectangle per weight, at the weight's position. The positive weights tile the container,
// each with its share of the area; weights of 0 or below (and every weight when the container has
// no area) get an empty rectangle at the container's corner.
std::vector<TreemapRect> squarify(std::span<const double> weights, const TreemapRect& container);

} // namespace OrletCore::TreemapLayout
