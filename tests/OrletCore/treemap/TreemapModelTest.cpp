/*
 * Checks how a file tree becomes a flat list of treemap tiles, and how a point is mapped back to a
 * tile. Each test builds a small tree, lays it out through a shared helper and compares the tiles
 * with sizes worked out by hand. Tiles come in pre-order, a folder before its contents, and both
 * the index-based checks and the hit tests build on that. Items too small or too many to draw are
 * gathered into tiles with negative ids. The last test reduces a large layout to one number to
 * detect any change in the results.
 */
#include "OrletCore/treemap/TreemapModel.hpp"

#include "OrletCore/scanning/FileTree.hpp"
#include "tests/support/SyntheticTree.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

using OrletCore::Coverage;
using OrletCore::FileKind;
using OrletCore::FileTree;
using OrletCore::NodeFlags;
using OrletCore::TreemapRect;
using OrletCore::TreemapTile;
using OrletTest::makeTree;
using OrletTest::TreeEntry;
namespace TreemapModel = OrletCore::TreemapModel;

constexpr std::uint64_t GB = 1'000'000'000;
const NodeFlags folder = NodeFlags::folder;
// A package carries the folder flag as well, so code that only asks for a folder would treat it as
// one that can open.
const NodeFlags package = NodeFlags::folder | NodeFlags::package;

// Supplies the usual settings so each test names only what it changes: focus on the root (id 0),
// no coverage, 6000 tiles and three levels of opening. The argument order differs from that of
// TreemapModel::tiles, and the last two are both integers, so a swap would compile.
std::vector<TreemapTile> tilesOf(const FileTree& tree, const TreemapRect& rect, std::int64_t focus = 0,
                                 std::optional<Coverage> coverage = std::nullopt, std::int64_t tileLimit = 6000,
                                 std::int64_t maxDepth = 3)
{
    return TreemapModel::tiles(tree, focus, rect, maxDepth, coverage, tileLimit);
}

// Searches from id 1 because 0 is the root, and returns the first match. It suits only names that
// occur once: trees with two "clip.mov" files take those ids from the tiles. A missing name marks
// the test as failed but lets it continue with the root's id.
std::int64_t nodeNamed(const FileTree& tree, const std::string& name)
{
    for (std::int64_t i = 1; i < tree.count(); ++i)
        if (tree.name(i) == name) return i;
    ADD_FAILURE() << "no node " << name;
    return 0;
}

// The pointer refers into the given vector, so that vector must outlive it and stay unchanged.
// Null means the node has no tile of its own, which some tests expect.
const TreemapTile* tileOf(const std::vector<TreemapTile>& tiles, std::int64_t id)
{
    for (const TreemapTile& tile : tiles)
        if (tile.id == id) return &tile;
    return nullptr;
}

TEST(TreemapTiles, NothingToLayOut)
{
    const FileTree tree = makeTree("/r", {{"empty", 0, folder}, {"a/file", 100}, {"b/file", 100}});
    EXPECT_TRUE(tilesOf(tree, {0, 0, 100, 100}, nodeNamed(tree, "empty")).empty());
    EXPECT_TRUE(tilesOf(tree, {0, 0, 5, 6}).empty()); // area 30 is not above the threshold
    // Two negative sides multiply to a positive area of 400, so testing the area alone would let
    // this rectangle through.
    EXPECT_TRUE(tilesOf(tree, {0, 0, -20, -20}).empty());
    // 5 x 6.01 is 30.05, just above the threshold of 30.
    EXPECT_FALSE(tilesOf(tree, {0, 0, 5, 6.01}).empty());

    const FileTree zeros = makeTree("/r", {{"a", 0}, {"b", 0}});
    EXPECT_TRUE(tilesOf(zeros, {0, 0, 100, 100}).empty());

    FileTree edited = makeTree("/r", {{"gone/sub/file", 100}, {"kept", 100}});
    // The id is looked up before the removal, as the test then focuses on the removed node: that
    // must give no tiles. From the root, only "kept" is left to draw.
    const std::int64_t gone = nodeNamed(edited, "gone");
    edited.remove({gone});
    EXPECT_TRUE(tilesOf(edited, {0, 0, 100, 100}, gone).empty());
    EXPECT_EQ(tilesOf(edited, {0, 0, 100, 100}).size(), 1u);
}

TEST(TreemapTiles, ThousandSmallFilesMakeOneSmallerItemsTile)
{
    // Each file would get 10,000 / 1000 = 10 points, below the threshold of 30, so none is drawn
    // alone. The single gathered tile fills the whole rectangle and carries the sum of the bytes.
    std::vector<TreeEntry> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back({"f" + std::to_string(i), 4096});
    const FileTree tree = makeTree("/r", entries);
    const auto tiles = tilesOf(tree, {0, 0, 100, 100});
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0], (TreemapTile{.id = -1,
                                     .content = TreemapTile::Content::smallerItems(0, 1000),
                                     .rect = {0, 0, 100, 100},
                                     .depth = 0,
                                     .bytes = 4096 * 1000,
                                     .kind = FileKind::other,
                                     .label = "1000 smaller items",
                                     .showsChildren = false}));
}

TEST(TreemapTiles, SmallAndEmptyChildrenAreGatheredLast)
{
    // In 100 x 100 points, about one point per byte: "tiny" gets 20 points and "none" 0.
    const FileTree tree = makeTree("/r", {{"big", 9000}, {"mid", 700}, {"small", 250}, {"tiny", 20}, {"none", 0}});
    const auto tiles = tilesOf(tree, {0, 0, 100, 100});
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].id, nodeNamed(tree, "big"));
    EXPECT_EQ(tiles[1].id, nodeNamed(tree, "mid"));
    EXPECT_EQ(tiles[2].id, nodeNamed(tree, "small"));
    // The empty file counts as an item although it adds no bytes: two items, 20 bytes. The
    // gathered tile takes the last place.
    EXPECT_EQ(tiles[3].content, TreemapTile::Content::smallerItems(0, 2));
    EXPECT_EQ(tiles[3].bytes, 20u);
    EXPECT_EQ(tiles[3].label, "2 smaller items");
    EXPECT_EQ(tiles[3].id, -1);
    double area = 0;
    for (const auto& tile : tiles) area += tile.rect.area();
    // Gathering must not lose area: the four tiles together still fill the 100 x 100 rectangle.
    EXPECT_NEAR(area, 10000, 1e-6);
}

TEST(TreemapTiles, FoldersOpenWhenBigEnough)
{
    const std::vector<TreeEntry> entries = {{"A/clip.mov", 100}, {"B/clip.mov", 100}};
    struct Case {
        const char* name;
        TreemapRect rect;
        bool opens;
    };
    // Both folders weigh the same, so each takes half the width: 60 x 60 is large enough to open,
    // 40 x 60 is not.
    for (const Case& c : {Case{"two 60 x 60 squares", {0, 0, 120, 60}, true}, Case{"40 x 60 each", {0, 0, 80, 60}, false}}) {
        SCOPED_TRACE(c.name);
        const FileTree tree = makeTree("/r", entries);
        const auto tiles = tilesOf(tree, c.rect);
        const std::int64_t a = nodeNamed(tree, "A"), b = nodeNamed(tree, "B");
        if (!c.opens) {
            ASSERT_EQ(tiles.size(), 2u);
            EXPECT_EQ(tiles[0].id, a);
            EXPECT_FALSE(tiles[0].showsChildren);
            EXPECT_EQ(tiles[0].kind, FileKind::video); // coloured by its biggest content
            EXPECT_EQ(tiles[1].id, b);
            continue;
        }
        ASSERT_EQ(tiles.size(), 4u);
        // Pre-order: each folder, then what is inside it.
        EXPECT_EQ(tiles[0], (TreemapTile{a, TreemapTile::Content::node(a), {0, 0, 60, 60}, 0, 100, FileKind::folder, "A", true}));
        // Contents keep 2 points from the left, right and bottom edges and start 16 below the top,
        // leaving a header strip for the label. From 60 x 60 that leaves 60 - 4 = 56 by 60 - 18 =
        // 42.
        EXPECT_EQ(tiles[1].rect, (TreemapRect{2, 16, 56, 42}));
        EXPECT_EQ(tiles[1].depth, 1);
        EXPECT_EQ(tiles[1].label, "clip.mov");
        EXPECT_EQ(tiles[1].kind, FileKind::video);
        EXPECT_EQ(tiles[2].id, b);
        EXPECT_EQ(tiles[2].rect, (TreemapRect{60, 0, 60, 60}));
        EXPECT_EQ(tiles[3].rect, (TreemapRect{62, 16, 56, 42}));
    }
}

TEST(TreemapTiles, KindsOfUnopenedTiles)
{
    const FileTree tree = makeTree("/r", {{"Tool.app", 0, package},
                                          {"Tool.app/Contents/big.dmg", 500},
                                          {"Images/disk.dmg", 300},
                                          {"Images/notes.txt", 10},
                                          {"Media/Movies/Trip/a.mov", 200},
                                          {"Empty", 0, folder},
                                          {"link", 0, NodeFlags::symlink}});
    struct Case {
        const char* name;
        FileKind kind;
    };
    // A package counts as an application whatever it holds, here a disk image. A folder takes the
    // kind of its biggest content, also through nested folders as in Media, and an empty one stays
    // a folder.
    for (const Case& c : {Case{"Tool.app", FileKind::application}, Case{"Images", FileKind::diskImage},
                          Case{"Media", FileKind::video}, Case{"Empty", FileKind::folder}, Case{"link", FileKind::other}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TreemapModel::representativeKind(tree, nodeNamed(tree, c.name)), c.kind);
    }
    // A package never opens, however big its tile.
    const auto top = tilesOf(tree, {0, 0, 1000, 1000});
    const TreemapTile* app = tileOf(top, nodeNamed(tree, "Tool.app"));
    // Has to stop the test on failure, because the next lines dereference the pointer.
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->showsChildren);
    EXPECT_EQ(app->kind, FileKind::application);
    EXPECT_EQ(tileOf(top, nodeNamed(tree, "big.dmg")), nullptr);
    EXPECT_NE(tileOf(top, nodeNamed(tree, "disk.dmg")), nullptr); // plain folders do open
}

TEST(TreemapTiles, OpensDownToMaxDepth)
{
    const FileTree tree = makeTree("/r", {{"d0/d1/d2/d3/d4/file", 1000}});
    const auto tiles = tilesOf(tree, {0, 0, 1000, 1000});
    // d0, d1, d2 open (depths 0 to 2); d3 at depth 3 is drawn closed.
    ASSERT_EQ(tiles.size(), 4u);
    // Each level holds a single folder, so in pre-order the index of a tile equals its depth.
    for (std::int64_t depth = 0; depth < 4; ++depth) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(tiles[depth].depth, depth);
        EXPECT_EQ(tiles[depth].label, "d" + std::to_string(depth));
        EXPECT_EQ(tiles[depth].showsChildren, depth < 3);
    }
    EXPECT_EQ(tiles[3].kind, FileKind::other);
    // With a maximum depth of 0 even d0 stays closed, which leaves one tile.
    EXPECT_EQ(tilesOf(tree, {0, 0, 1000, 1000}, 0, std::nullopt, 6000, 0).size(), 1u);
}

TEST(TreemapTiles, NotMeasuredTileAtTheRootOnly)
{
    const std::vector<TreeEntry> entries = {{"a", 50 * GB}, {"b", 20 * GB}, {"c", 10 * GB}};
    const FileTree tree = makeTree("/r", entries);
    const TreemapRect rect{0, 0, 1000, 500};

    // The first two figures differ by 100 - 80 = 20 GB, which becomes the size of the extra tile.
    // Its share of the map is 20 of 100 GB, hence the factor 0.2 below, and the third figure, 7,
    // comes back in the tile's content.
    const auto tiles = tilesOf(tree, rect, 0, Coverage(100 * GB, 80 * GB, 7, 0, 0));
    ASSERT_EQ(tiles.size(), 4u);
    // Placed by size; after a child of the same size.
    EXPECT_EQ(tiles[0].id, nodeNamed(tree, "a"));
    EXPECT_EQ(tiles[1].id, nodeNamed(tree, "b"));
    EXPECT_EQ(tiles[2].content, TreemapTile::Content::notMeasured(7));
    EXPECT_EQ(tiles[2].id, -1);
    EXPECT_EQ(tiles[2].bytes, 20 * GB);
    EXPECT_EQ(tiles[2].label, "Not measured");
    EXPECT_EQ(tiles[2].kind, FileKind::other);
    EXPECT_NEAR(tiles[2].rect.area(), rect.area() * 0.2, 1e-6);
    EXPECT_EQ(tiles[3].id, nodeNamed(tree, "c"));

    // Without a gap there is no extra tile, and a first figure below the second, 60 against 80,
    // counts as no gap too.
    EXPECT_EQ(tilesOf(tree, rect, 0, Coverage(80 * GB, 80 * GB, 0, 0, 0)).size(), 3u);
    EXPECT_EQ(tilesOf(tree, rect, 0, Coverage(60 * GB, 80 * GB, 0, 0, 0)).size(), 3u);

    const FileTree nested = makeTree("/r", {{"sub/a", 50 * GB}, {"sub/b", 30 * GB}});
    // The same 20 GB gap adds nothing when the focus is a folder below the root.
    EXPECT_EQ(tilesOf(nested, rect, nodeNamed(nested, "sub"), Coverage(100 * GB, 80 * GB, 0, 0, 0)).size(), 2u);
}

TEST(TreemapTiles, TileLimit)
{
    // A totals 1200 bytes against 100 for each single file, so it is placed first and uses up the
    // limit before f0 and f1 are reached. Equal sizes keep their input order.
    std::vector<TreeEntry> entries = {{"A/a1", 300}, {"A/a2", 300}, {"A/a3", 300}, {"A/a4", 300}};
    for (int i = 0; i < 6; ++i) entries.push_back({"f" + std::to_string(i), 100});
    const FileTree tree = makeTree("/r", entries);
    const TreemapRect rect{0, 0, 1000, 1000};

    // At the top, 3 items are kept and 5 gathered. A opens as the first tile; inside it only 2 more
    // fit under the limit, the rest is gathered. The top level's other kept items still follow.
    const auto tiles = tilesOf(tree, rect, 0, std::nullopt, 3);
    std::vector<std::string> labels;
    for (const auto& tile : tiles) labels.push_back(tile.label);
    // A, a1 and a2 make three tiles, which is the limit, so a3 and a4 are gathered. At the top, f2
    // to f5 are the other four. Neither the gathered tiles nor the items already kept at the top
    // are held back, so the list can be longer than the limit: seven tiles here.
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "a1", "a2", "2 smaller items", "f0", "f1", "4 smaller items"}));
    EXPECT_EQ(tiles[3].id, -1);
    // Gathered tiles are numbered downwards in output order, so the one inside A has -1 and the
    // later one at the top -2. This keeps ids distinct within one layout.
    EXPECT_EQ(tiles[6].id, -2);
    EXPECT_EQ(tiles[6].content, TreemapTile::Content::smallerItems(0, 4));

    // A limit of 1: the top keeps only A, which still opens as the first tile, but nothing inside it
    // fits any more, so all its files are gathered.
    const auto one = tilesOf(tree, rect, 0, std::nullopt, 1);
    labels.clear();
    for (const auto& tile : one) labels.push_back(tile.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "4 smaller items", "6 smaller items"}));
    EXPECT_TRUE(one[0].showsChildren);
}

TEST(TreemapHit, EdgesAndNesting)
{
    const FileTree tree = makeTree("/r", {{"A/clip.mov", 100}, {"B/clip.mov", 100}});
    const auto tiles = tilesOf(tree, {0, 0, 120, 60});
    ASSERT_EQ(tiles.size(), 4u);
    // Turns a miss into an empty optional, so hits and misses can be compared in the same way.
    const auto idAt = [&](double x, double y) -> std::optional<std::int64_t> {
        const auto hit = TreemapModel::hit(tiles, x, y);
        if (!hit) return std::nullopt;
        return hit->id;
    };
    const std::int64_t a = nodeNamed(tree, "A"), b = nodeNamed(tree, "B");
    // Both files have the same name, so their ids come from the pre-order positions: A, its file,
    // B, its file.
    const std::int64_t insideA = tiles[1].id, insideB = tiles[3].id;
    // The child of A covers x from 2 to 58 and y from 16 to 58, with the far edges excluded.
    // Points in A outside that area fall back to the folder.
    EXPECT_EQ(idAt(30, 30), insideA);   // the child, not the folder around it
    EXPECT_EQ(idAt(30, 5), a);          // the folder's header strip
    EXPECT_EQ(idAt(1, 30), a);          // its left padding
    EXPECT_EQ(idAt(2, 16), insideA);    // the child's top-left corner
    EXPECT_EQ(idAt(58, 30), a);         // the child's right edge belongs to the folder
    EXPECT_EQ(idAt(30, 58), a);         // and so does its bottom edge
    EXPECT_EQ(idAt(60, 5), b);          // on the common edge: the tile to the right
    EXPECT_EQ(idAt(59.999, 5), a);
    EXPECT_EQ(idAt(62, 16), insideB);
    EXPECT_EQ(idAt(0, 0), a);
    EXPECT_EQ(idAt(120, 30), std::nullopt); // right edge of the whole map
    EXPECT_EQ(idAt(30, 60), std::nullopt);  // bottom edge
    EXPECT_EQ(idAt(-1, 30), std::nullopt);
    EXPECT_FALSE(TreemapModel::hit({}, 1, 1).has_value());
}

// The exact bits of every tile of a fixed tree. The normal and the sanitizer builds (optimised and
// not) both check this value, so a change in how the arithmetic is compiled shows up here.
TEST(TreemapTiles, SameTilesInEveryBuild)
{
    const FileTree tree = OrletTest::syntheticTree(200'000, 7);
    // The first coverage figure is a fifth above the measured size, so the layout also contains a
    // "Not measured" tile.
    const auto tiles = tilesOf(tree, {0, 0, 1148, 728}, 0, Coverage(tree.allocated(0) + tree.allocated(0) / 5, tree.allocated(0), 3, 0, 0));
    std::uint64_t digest = 0xCBF29CE484222325ull;
    // Feeds a value in byte by byte, lowest byte first. Because the bytes come from shifts and not
    // from memory, the digest does not depend on the machine's byte order. It does depend on the
    // order of the calls.
    const auto mix = [&digest](std::uint64_t value) {
        for (int k = 0; k < 8; ++k) digest = (digest ^ ((value >> (8 * k)) & 0xFF)) * 0x100000001B3ull;
    };
    for (const TreemapTile& t : tiles) {
        mix(static_cast<std::uint64_t>(t.id));
        // Takes the bit pattern of each double, so even a difference in the last binary digit
        // changes the digest, which a comparison with tolerance would hide.
        for (const double v : {t.rect.x, t.rect.y, t.rect.width, t.rect.height}) mix(std::bit_cast<std::uint64_t>(v));
        mix(static_cast<std::uint64_t>(t.depth));
        mix(t.bytes);
        mix(static_cast<std::uint64_t>(t.kind));
        mix(t.showsChildren);
        // Without the cast, a label byte of 0x80 or more would be sign-extended where char is
        // signed, and the digest would differ between platforms.
        for (const char c : t.label) mix(static_cast<unsigned char>(c));
    }
    EXPECT_GT(tiles.size(), 500u);
    // A deliberate change to the layout, the labels, the tile order or the numeric values of
    // FileKind changes this number too, and it then has to be replaced. The printed tile count
    // helps tell a different set of tiles from a pure arithmetic difference.
    EXPECT_EQ(digest, 15582060620652541152u) << tiles.size() << " tiles";
}

} // namespace
