/*
 * Checks the squarified treemap layout and the rectangle type it returns. Small cases with
 * hand-computed answers come first: edge rules, degenerate input, a worked seven-weight example
 * and a shuffled copy of it. A randomized test then checks general properties: each piece's share
 * of the area, staying inside the container, no overlaps, full coverage and a bounded average
 * aspect ratio. The tests share no state, and squarify is called as a plain function from weights
 * and a container to one rectangle per weight.
 */
#include "OrletCore/treemap/TreemapLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using OrletCore::TreemapRect;
using OrletCore::TreemapLayout::squarify;

constexpr double inf = std::numeric_limits<double>::infinity();

// Compares side by side with an absolute tolerance, for expected values such as 12.0 / 7 that
// doubles cannot hold exactly. Where the result must be exact, the tests use EXPECT_EQ instead.
void expectNear(const TreemapRect& got, const TreemapRect& want, double tolerance = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

TEST(TreemapRect, EdgesAspectAndInset)
{
    // Containment is half-open: x runs from 10 up to but not including 40, y from 20 up to but not
    // including 60. Neighbours sharing an edge therefore never both claim a point, and a rectangle
    // with a zero side contains nothing, not even its own corner.
    const TreemapRect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(10, 20));       // top-left corner
    EXPECT_TRUE(r.contains(10, 59.999));   // left edge
    EXPECT_FALSE(r.contains(40, 30));      // right edge
    EXPECT_FALSE(r.contains(20, 60));      // bottom edge
    EXPECT_FALSE(r.contains(9.999, 30));
    EXPECT_FALSE((TreemapRect{5, 5, 0, 10}.contains(5, 5)));
    EXPECT_FALSE((TreemapRect{5, 5, 10, 0}.contains(5, 5)));

    EXPECT_EQ(r.area(), 1200);
    // The ratio is the longer side over the shorter, so a tall 30 x 40 gives 4/3 and not 3/4. A
    // zero or negative side gives infinity.
    EXPECT_EQ(r.aspectRatio(), 40.0 / 30.0);
    EXPECT_EQ((TreemapRect{0, 0, 0, 10}.aspectRatio()), inf);
    EXPECT_EQ((TreemapRect{0, 0, 10, -1}.aspectRatio()), inf);

    // An inset larger than the rectangle clamps the size at 0 while the origin still moves: 3 - 2
    // * 2 would be -1.
    EXPECT_EQ((TreemapRect{0, 0, 3, 3}.insetBy(2, 2)), (TreemapRect{2, 2, 0, 0}));
    EXPECT_EQ((TreemapRect{0, 0, 10, 8}.insetBy(1, 2)), (TreemapRect{1, 2, 8, 4}));
}

TEST(TreemapLayout, DegenerateInputs)
{
    struct Case {
        const char* name;
        std::vector<double> weights;
        TreemapRect container;
        std::vector<TreemapRect> want;
    };
    const TreemapRect c{10, 20, 100, 50};
    const TreemapRect origin{10, 20, 0, 0};
    // The result keeps one rectangle per weight even when nothing can be drawn, so callers can
    // index it by weight. Weights that are not above zero get a zero-size rectangle at the
    // container's corner.
    const std::vector<Case> cases = {
        {"no weights", {}, c, {}},
        {"one weight fills the container", {7}, c, {c}},
        {"zero and negative weights stay at the corner", {0, 5, -1}, c, {origin, c, origin}},
        {"all weights zero", {0, 0}, c, {origin, origin}},
        {"container of width 0", {1, 2}, {10, 20, 0, 50}, {origin, origin}},
        {"container with two negative sides", {1, 2}, {10, 20, -100, -50}, {origin, origin}},
        {"not-a-number weight is left out", {std::nan(""), 3}, c, {origin, c}},
        {"two equal weights make two squares, the first on the left", {1, 1}, {0, 0, 200, 100},
         {{0, 0, 100, 100}, {100, 0, 100, 100}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(squarify(tc.weights, tc.container), tc.want);
    }
}

TEST(TreemapLayout, ClassicExample)
{
    // The weights add up to 24, the area of the 6 x 4 container, so each weight equals its area.
    // The two 6s fill a column 12 / 4 = 3 wide. In the 3 x 4 left over, 4 and 3 form a row 7 / 3
    // high, and 2, 2 and 1 share the remaining 5 / 3.
    const std::vector<double> weights = {6, 6, 4, 3, 2, 2, 1};
    const auto rects = squarify(weights, {0, 0, 6, 4});
    ASSERT_EQ(rects.size(), 7u);
    const std::vector<TreemapRect> want = {
        {0, 0, 3, 2},
        {0, 2, 3, 2},
        {3, 0, 12.0 / 7, 7.0 / 3},
        {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
        {3, 7.0 / 3, 1.2, 5.0 / 3},
        {4.2, 7.0 / 3, 1.2, 5.0 / 3},
        {5.4, 7.0 / 3, 0.6, 5.0 / 3},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(rects[i], want[i]);
    }
    // The last piece of a row takes what remains, so rows end on the free space's edge exactly.
    EXPECT_EQ(rects[1].y + rects[1].height, 4.0);
    EXPECT_EQ(rects[3].x + rects[3].width, 6.0);
}

TEST(TreemapLayout, OutputFollowsInputOrder)
{
    // The same weights shuffled land on the same rectangles, each at its own weight's position.
    const auto sorted = squarify(std::vector<double>{6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4});
    // Equal weights keep their input order: the 6 at index 1 takes the first rectangle and the 6
    // at index 4 the second. The two 2s, at indexes 0 and 6, follow the same rule.
    const auto shuffled = squarify(std::vector<double>{2, 6, 1, 4, 6, 3, 2}, {0, 0, 6, 4});
    EXPECT_EQ(shuffled[1], sorted[0]);
    EXPECT_EQ(shuffled[4], sorted[1]);
    EXPECT_EQ(shuffled[3], sorted[2]);
    EXPECT_EQ(shuffled[5], sorted[3]);
    EXPECT_EQ(shuffled[0], sorted[4]);
    EXPECT_EQ(shuffled[6], sorted[5]);
    EXPECT_EQ(shuffled[2], sorted[6]);
}

// Demands an overlap deeper than the slack on both axes, so pieces that merely share an edge, or
// cross it by a rounding error, do not count.
bool overlap(const TreemapRect& a, const TreemapRect& b, double slack)
{
    return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height &&
           b.y + slack < a.y + a.height;
}

TEST(TreemapLayout, RandomWeightsTileTheContainer)
{
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may give other values elsewhere, so the checks below rely on properties and not on
    // particular numbers.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> countOf(1, 150);
    std::uniform_real_distribution<double> side(1, 2000);
    std::uniform_real_distribution<double> unit(0, 1);
    double aspectSum = 0;
    std::size_t pieces = 0;

    for (int round = 0; round < 300; ++round) {
        const TreemapRect c{unit(random) * 100 - 50, unit(random) * 100, side(random), side(random)};
        std::vector<double> weights(static_cast<std::size_t>(countOf(random)));
        for (double& w : weights) {
            const double u = unit(random);
            // About a tenth of the weights are zero and a twentieth negative. The rest run from 1
            // to e^12, roughly 160,000, with small and large magnitudes equally likely.
            w = u < 0.1 ? 0 : u < 0.15 ? -u : std::exp(unit(random) * 12); // spread over many sizes
        }
        // Only positive weights count towards the total. When there are none, the loop below skips
        // every piece before dividing by it, and the covered area stays 0.
        double total = 0;
        for (double w : weights) total += w > 0 ? w : 0;

        const auto rects = squarify(weights, c);
        ASSERT_EQ(rects.size(), weights.size());
        // Positions carry rounding errors in proportion to the container's size, so the tolerance
        // scales with its longer side.
        const double tolerance = 1e-9 * std::max(c.width, c.height);
        double covered = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const TreemapRect& r = rects[i];
            if (!(weights[i] > 0)) {
                EXPECT_EQ(r, (TreemapRect{c.x, c.y, 0, 0}));
                continue;
            }
            EXPECT_NEAR(r.area() / c.area(), weights[i] / total, 1e-9) << "round " << round << " piece " << i;
            EXPECT_GE(r.x, c.x - tolerance);
            EXPECT_GE(r.y, c.y - tolerance);
            EXPECT_LE(r.x + r.width, c.x + c.width + tolerance);
            EXPECT_LE(r.y + r.height, c.y + c.height + tolerance);
            for (std::size_t j = 0; j < i; ++j) {
                if (!(weights[j] > 0)) continue;
                EXPECT_FALSE(overlap(r, rects[j], tolerance)) << i << " and " << j;
            }
            covered += r.area();
            aspectSum += r.aspectRatio();
            ++pieces;
        }
        EXPECT_NEAR(covered / c.area(), total > 0 ? 1.0 : 0.0, 1e-9);
    }
    // This is an average over all rounds, so single slivers are allowed. A piece with a zero side
    // would have an infinite ratio and fail the check at once.
    EXPECT_LE(aspectSum / static_cast<double>(pieces), 1.5);
}

} // namespace
