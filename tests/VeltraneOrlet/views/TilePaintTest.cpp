/*
 * Checks the rules by which a single treemap tile is drawn: the strength of its fill, its outline
 * and corners, its label and its hatching. The tests hand made-up tiles to TilePaint's functions
 * and compare what they return, so nothing is painted and no window is needed. Every tile starts
 * out at (10, 20) with the name "Movies" and 1,500,000 bytes, and the expected places and texts
 * follow from these.
 */
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using OrletCore::TreemapTile;
using Style = TilePaint::Label::Style;

// The origin is not zero and differs in x and y, so a result that forgets it or swaps the two
// fails.
TreemapTile tile(double width, double height, std::int64_t depth = 0, bool opened = false,
                 TreemapTile::Content content = TreemapTile::Content::node(1))
{
    TreemapTile made;
    made.content = content;
    made.rect = {10, 20, width, height};
    made.depth = depth;
    made.showsChildren = opened;
    made.label = "Movies";
    made.bytes = 1'500'000;
    return made;
}

TEST(TilePaint, FillOpacities)
{
    struct Case {
        const char* name;
        TreemapTile tile;
        double plain, hovered;
    };
    // Hovering adds 0.25 up to full: 0.55 gives 0.80, while 0.85 stops at 1.0. Depth strengthens a
    // plain tile only up to a limit, so depth 5 looks like depth 3.
    const Case cases[] = {
        {"plain tile at depth 0", tile(100, 100), 0.55, 0.80},
        {"plain tile at depth 3", tile(100, 100, 3), 0.85, 1.0},
        {"plain tile deeper still", tile(100, 100, 5), 0.85, 1.0},
        {"opened folder at depth 2", tile(100, 100, 2, true), 0.2, 0.45},
        {"smaller items", tile(100, 100, 1, false, TreemapTile::Content::smallerItems(1, 4)), 0.25, 0.5},
        {"not measured", tile(100, 100, 0, false, TreemapTile::Content::notMeasured(3)), 0.55, 0.80},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TilePaint::fillOpacity(c.tile, false), c.plain) << c.name;
        EXPECT_DOUBLE_EQ(TilePaint::fillOpacity(c.tile, true), c.hovered) << c.name;
    }
}

TEST(TilePaint, PaintingOutlineAndLabels)
{
    EXPECT_FALSE(TilePaint::isPainted(tile(0.9, 50))) << "too narrow to paint";
    EXPECT_TRUE(TilePaint::isPainted(tile(1, 1)));
    // Half a pixel in on every side: 10 + 0.5, 20 + 0.5, 100 - 1, 40 - 1.
    EXPECT_EQ(TilePaint::outline(tile(100, 40)), QRectF(10.5, 20.5, 99, 39));
    EXPECT_DOUBLE_EQ(TilePaint::cornerRadius(tile(100, 40)), 4);
    EXPECT_DOUBLE_EQ(TilePaint::cornerRadius(tile(8, 40)), 2);

    struct Case {
        TreemapTile tile;
        Style style;
    };
    // The limits themselves are too small: an opened tile needs a width above 50, a plain one a
    // width above 70 and a height above 30.
    for (const Case& c : {Case{tile(50, 200, 0, true), Style::none}, Case{tile(51, 200, 0, true), Style::frame},
                          Case{tile(71, 30), Style::none}, Case{tile(70, 31), Style::none},
                          Case{tile(71, 31), Style::plain}}) {
        EXPECT_EQ(TilePaint::label(c.tile).style, c.style) << c.tile.rect.width << " by " << c.tile.rect.height;
    }
    const auto frame = TilePaint::label(tile(51, 200, 0, true));
    EXPECT_EQ(frame.text.toStdString(), "Movies  " + OrletCore::ByteFormat::string(1'500'000));
    // Five in from each side and two down: 10 + 5, 20 + 2, 51 - 10.
    EXPECT_EQ(frame.rect, QRectF(15, 22, 41, 13));
    const auto plain = TilePaint::label(tile(71, 31));
    EXPECT_EQ(plain.text.toStdString(), "Movies\n" + OrletCore::ByteFormat::string(1'500'000));
    // Six in from the sides and five from top and bottom: 71 - 12 is 59, 31 - 10 is 21.
    EXPECT_EQ(plain.rect, QRectF(16, 25, 59, 21));
}

TEST(TilePaint, LabelsShowNamesOnOneLineWithoutDirectionControls)
{
    const std::string size = OrletCore::ByteFormat::string(1'500'000);
    struct Case {
        const char* name;
        std::string frame, plain;
    };
    // U+202E turns the text after it around, so the first name would read "evilexe.png". Such
    // controls become a visible U+FFFD; line breaks and tabs become spaces, leaving the plain
    // label's one break between name and size.
    const Case cases[] = {
        {"evil\u202Egnp.exe", "evil\uFFFDgnp.exe  " + size, "evil\uFFFDgnp.exe\n" + size},
        {"\u2067isolated\u2069 name", "\uFFFDisolated\uFFFD name  " + size, "\uFFFDisolated\uFFFD name\n" + size},
        {"two\nlines\rand\ta tab", "two lines and a tab  " + size, "two lines and a tab\n" + size},
    };
    for (const Case& c : cases) {
        TreemapTile opened = tile(200, 200, 0, true), plain = tile(200, 200);
        opened.label = plain.label = c.name;
        EXPECT_EQ(TilePaint::label(opened).text.toStdString(), c.frame) << c.name;
        EXPECT_EQ(TilePaint::label(plain).text.toStdString(), c.plain) << c.name;
    }
}

TEST(TilePaint, HatchingOnlyOnTheNotMeasuredTile)
{
    const TreemapTile notMeasured = tile(30, 20, 0, false, TreemapTile::Content::notMeasured(0));
    EXPECT_TRUE(TilePaint::isHatched(notMeasured));
    EXPECT_FALSE(TilePaint::isHatched(tile(30, 20)));
    const auto lines = TilePaint::hatching(notMeasured);
    // From x = 10 - 20 in steps of 10 while x < 40: -10, 0, 10, 20, 30.
    ASSERT_EQ(lines.size(), 5u);
    // Each line climbs from the bottom, y = 40, to the top, y = 20, going right by the tile's
    // height. Hence the start one height left of the tile, and the last end at x = 50, past its
    // right edge at 40.
    EXPECT_EQ(lines.front(), QLineF(-10, 40, 10, 20));
    EXPECT_EQ(lines.back(), QLineF(30, 40, 50, 20));
}

} // namespace
} // namespace VeltraneOrlet
