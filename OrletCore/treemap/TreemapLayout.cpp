#include "OrletCore/treemap/TreemapLayout.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace OrletCore::TreemapLayout {
namespace {

// The rectangle not yet handed out. Rows are taken from its left edge (as columns) or its top
// edge (as strips), always along its shorter side.
struct FreeSpace {
    double x, y, w, h;
};

// The worse of the two extreme aspect ratios of a row laid along `side`: the row's areas add up
// to `sum`, its largest is `largest` and its smallest `smallest`.
double worst(double side, double largest, double smallest, double sum)
{
    if (!(sum > 0) || !(side > 0)) return std::numeric_limits<double>::infinity();
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

// Lays the row order[begin, end) out along the free space's shorter side. The last item of the
// row takes what remains up to the free space's edge, so the row ends exactly there.
void layOutRow(std::span<const std::size_t> row, std::span<const double> weights, double scale,
               double rowArea, FreeSpace& space, std::vector<TreemapRect>& out)
{
    if (row.empty() || !(rowArea > 0)) return;
    const std::size_t last = row.size() - 1;
    if (space.h <= space.w) {
        const double t = std::min(space.w, rowArea / space.h);
        double position = space.y;
        for (std::size_t k = 0; k < last; ++k) {
            const double length = scale * weights[row[k]] / t;
            out[row[k]] = {space.x, position, t, length};
            position += length;
        }
        out[row[last]] = {space.x, position, t, (space.y + space.h) - position};
        space.x += t;
        space.w -= t;
    } else {
        const double t = std::min(space.h, rowArea / space.w);
        double position = space.x;
        for (std::size_t k = 0; k < last; ++k) {
            const double length = scale * weights[row[k]] / t;
            out[row[k]] = {position, space.y, length, t};
            position += length;
        }
        out[row[last]] = {position, space.y, (space.x + space.w) - position, t};
        space.y += t;
        space.h -= t;
    }
}

} // namespace

std::vector<TreemapRect> squarify(std::span<const double> weights, const TreemapRect& container)
{
    std::vector<TreemapRect> out(weights.size(), TreemapRect{container.x, container.y, 0, 0});
    if (weights.empty()) return out;

    double total = 0;
    for (const double weight : weights)
        if (weight > 0) total += weight;
    const double containerArea = container.width * container.height;
    // Two negative sides give a positive product but no room at all.
    if (!(total > 0) || !(containerArea > 0) || !(container.width > 0) || !(container.height > 0))
        return out;

    // Largest first; equal weights keep their input order (the index breaks ties, which makes the
    // sort stable without a stable sort's buffer).
    std::vector<std::size_t> order;
    order.reserve(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] > 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return weights[a] > weights[b] || (weights[a] == weights[b] && a < b);
    });

    const double scale = containerArea / total;
    FreeSpace space{container.x, container.y, container.width, container.height};
    const std::span<const std::size_t> sorted(order);

    // The current row is sorted[rowBegin, k): its first item is its largest, its last its smallest.
    std::size_t rowBegin = 0;
    double rowArea = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const double a = scale * weights[sorted[k]];
        if (k == rowBegin) {
            rowArea += a;
            continue;
        }
        const double side = std::min(space.w, space.h);
        const double largest = scale * weights[sorted[rowBegin]];
        const double smallest = scale * weights[sorted[k - 1]];
        const double withIt = worst(side, largest, a, rowArea + a);
        const double without = worst(side, largest, smallest, rowArea);
        if (withIt <= without || !(side > 0)) {
            rowArea += a;
        } else {
            layOutRow(sorted.subspan(rowBegin, k - rowBegin), weights, scale, rowArea, space, out);
            rowBegin = k;
            rowArea = a;
        }
    }
    layOutRow(sorted.subspan(rowBegin), weights, scale, rowArea, space, out);
    return out;
}

} // namespace OrletCore::TreemapLayout
