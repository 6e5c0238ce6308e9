// Prints every tile of a few fixed made-up trees, floating-point values in hexadecimal, so that
// the output of two builds can be compared byte for byte (scripts/compare-treemap-builds).
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/treemap/TreemapModel.hpp"
#include "tests/support/SyntheticTree.hpp"

#include <cinttypes>
#include <cstdio>
#include <variant>

namespace {
using namespace OrletCore;

// The letter tells the kind of content and sets what a and b mean: for 's' the parent and the
// count, for 'm' the unreadable figure, with b left at 0.
void print(const TreemapTile& t)
{
    std::int64_t a = 0, b = 0;
    char what = 'n';
    // Content matching none of the branches would print as 'n 0 0', the same as node 0.
    if (const auto* node = std::get_if<TreemapTile::Content::Node>(&t.content.value)) {
        a = node->index;
    } else if (const auto* smaller = std::get_if<TreemapTile::Content::SmallerItems>(&t.content.value)) {
        what = 's', a = smaller->parent, b = smaller->count;
    } else if (const auto* missing = std::get_if<TreemapTile::Content::NotMeasured>(&t.content.value)) {
        what = 'm', a = missing->unreadable;
    }
    // %a writes each value exactly, so a difference in the last bit shows. The label stands last,
    // so spaces in it shift no other field.
    std::printf("%" PRId64 " %c %" PRId64 " %" PRId64 " %a %a %a %a %" PRId64 " %" PRIu64 " %u %d %s\n", t.id, what, a,
                b, t.rect.x, t.rect.y, t.rect.width, t.rect.height, t.depth, t.bytes, static_cast<unsigned>(t.kind),
                t.showsChildren ? 1 : 0, t.label.c_str());
}

} // namespace

int main()
{
    struct Shape {
        std::int64_t nodes;
        std::uint64_t seed, fanOut, sizeShifts;
    };
    // The header line tells shapes apart by seed alone, so each needs its own.
    const Shape shapes[] = {{300'000, 1, 60, 20}, {300'000, 2, 400, 20}, {300'000, 3, 4000, 4}, {50'000, 4, 30, 1}};
    const TreemapRect rects[] = {{0, 0, 1148, 728}, {0.5, 0.25, 333.3, 1017.7}, {0, 0, 84, 61}};
    for (const Shape& shape : shapes) {
        const FileTree tree = OrletTest::syntheticTree(shape.nodes, shape.seed, shape.fanOut, shape.sizeShifts);
        // The first figure is node 0's allocated total plus a third, in whole numbers: 1,000 gives
        // 1,333.
        const Coverage coverage(tree.allocated(0) + tree.allocated(0) / 3, tree.allocated(0), 5, 0, 1);
        for (const TreemapRect& rect : rects) {
            for (const std::int64_t limit : {std::int64_t{6000}, std::int64_t{50}}) {
                std::printf("shape %" PRIu64 " rect %a %a limit %" PRId64 "\n", shape.seed, rect.width, rect.height, limit);
                // Tiles print in the order returned, so a change of order alone also changes the
                // output.
                for (const TreemapTile& tile : TreemapModel::tiles(tree, 0, rect, 3, coverage, limit)) print(tile);
            }
        }
    }
    return 0;
}
