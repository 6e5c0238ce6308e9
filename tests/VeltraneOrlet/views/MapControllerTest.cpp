// The Map screen's state and rules without its widgets: layouts on the pool, the focus, hover,
// drill-in, the header's and readout's texts, the progressive canvas and the context menu.

#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/screens/map/MapController.hpp"

#include "tests/VeltraneOrlet/views/MapFixture.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using OrletCore::TreemapTile;
using ::testing::ElementsAre;

OrletCore::FileTree musicTree(const std::string& root)
{
    return OrletTest::makeTree(root, {{"Music/a.mp3", 3'000'000'000},
                                      {"Music/b.mp3", 2'000'000'000},
                                      {"Docs/sub/x.txt", 1'000'000'000},
                                      {"Docs/y.txt", 500'000'000},
                                      {"App.app", 0, OrletCore::NodeFlags::folder | OrletCore::NodeFlags::package},
                                      {"App.app/Contents/bin", 400'000'000},
                                      {"empty", 0, OrletCore::NodeFlags::folder},
                                      {"file.txt", 100'000'000}});
}

TEST(MapLayout, NewestKeyWinsAndOlderResultsAreDropped)
{
    // SlowLayout holds each layout until it is released by its zero-based number, so the test
    // decides when a result arrives and can change the key while a layout runs.
    SlowLayout slow;
    MapFixture f(slow.operations());
    f.scan("/r", musicTree("/r"));
    const std::int64_t music = f.node("/r/Music"), docs = f.node("/r/Docs");

    f.map->setCanvasSize({400, 300});
    ASSERT_TRUE(slow.job->waitForCalls(1));
    // The key is already the new one while its layout is still held, so a matching key alone does
    // not mean that the tiles are up to date.
    EXPECT_EQ(f.map->layoutKey(), (MapLayoutKey{0, 400, 300, f.model->treeVersion()}));
    EXPECT_EQ(slow.job->input(0).tree, f.model->tree().get()) << "the model's tree itself, never a copy";
    EXPECT_FALSE(slow.job->input(0).onMainThread);
    // The layout's rectangle is 16 points smaller than the canvas each way: 400 by 300 becomes 384
    // by 284.
    EXPECT_EQ(slow.job->input(0).rect, (OrletCore::TreemapRect{0, 0, 384, 284}));

    // Two more keys while the first runs: the first waits behind, the second replaces it.
    f.map->setFocus(music);
    f.map->setFocus(docs);
    // The wait gives a second layout the time to start if one were going to; without it the count
    // of 1 would prove little.
    settle(0.05);
    EXPECT_EQ(slow.job->calls(), 1u) << "one layout at a time";
    slow.job->release(0);
    ASSERT_TRUE(slow.job->waitForCalls(2));
    EXPECT_EQ(slow.job->input(1).focus, docs) << "the key in between is never laid out";
    settle(0.05);
    EXPECT_TRUE(f.map->tiles().empty()) << "the first key's result is stale";
    slow.job->release(1);
    ASSERT_TRUE(f.laidOut());
    EXPECT_TRUE(f.tileOf(f.node("/r/Docs/sub"))) << "the tiles are the newest key's";

    // A fraction of a point is no new key; a key that comes back while it runs is that layout.
    const std::size_t calls = slow.job->calls();
    // The key drops the fraction and does not round: 400.6 stays 400, where rounding would give
    // 401 and start another layout.
    f.map->setCanvasSize({400.6, 300.2});
    settle(0.05);
    EXPECT_EQ(slow.job->calls(), calls);
    f.map->setFocus(music);
    ASSERT_TRUE(slow.job->waitForCalls(calls + 1));
    f.map->setFocus(docs);
    f.map->setFocus(music);
    // Calls are numbered from 0, so the number of calls made before is the index of the layout
    // begun by setFocus(music). Docs waited behind it and was then replaced by music, which is the
    // key already running, so nothing is left to start.
    slow.job->release(calls);
    ASSERT_TRUE(f.laidOut() && waitUntil([&] { return f.tileOf(f.node("/r/Music/a.mp3")).has_value(); }));
    settle(0.05);
    EXPECT_EQ(slow.job->calls(), calls + 1);
}

TEST(MapLayout, CanvasSizesAndTheCoverageTile)
{
    SlowLayout recorded;
    // Releasing everything up front lets the layouts run freely; the fixture is used here just to
    // record their inputs.
    recorded.job->releaseAll();
    MapFixture f(recorded.operations());
    f.scan(dataVolume, musicTree(dataVolume));
    struct Case {
        QSizeF size;
        std::optional<OrletCore::TreemapRect> layout; // nothing: no layout, no tiles
    };
    // A side of 20 gets no layout however long the other one is, while 21 does and leaves 21 - 16
    // = 5. The fraction that the key drops is kept in the rectangle: 600.5 becomes 584.5.
    const Case cases[] = {
        {{20, 400}, std::nullopt},
        {{400, 20}, std::nullopt},
        {{21, 21}, OrletCore::TreemapRect{0, 0, 5, 5}},
        {{600.5, 400}, OrletCore::TreemapRect{0, 0, 584.5, 384}},
    };
    for (const Case& c : cases) {
        // The count before the change is also the index of the next layout's input, which is how
        // the rectangle is looked up below.
        const std::size_t before = recorded.job->calls();
        f.map->setCanvasSize(c.size);
        settle(0.05);
        ASSERT_EQ(recorded.job->calls(), before + (c.layout ? 1 : 0)) << c.size.width() << " by " << c.size.height();
        if (c.layout) {
            EXPECT_EQ(recorded.job->input(before).rect, *c.layout);
        } else {
            EXPECT_TRUE(f.map->tiles().empty());
        }
    }
    ASSERT_TRUE(f.laidOut());
    // The tiles are read afresh on each call, so the same lambda serves for a single check and as
    // the condition of a wait.
    const auto notMeasured = [&] {
        return std::count_if(f.map->tiles().begin(), f.map->tiles().end(), [](const TreemapTile& tile) {
            return std::holds_alternative<TreemapTile::Content::NotMeasured>(tile.content.value);
        });
    };
    EXPECT_EQ(notMeasured(), 1) << "at the root of a data-volume scan";
    // The newest input shows that the coverage tile is asked for as part of the layout, at the
    // root and not below it.
    EXPECT_TRUE(recorded.job->input(recorded.job->calls() - 1).coverage);
    f.map->setFocus(f.node(std::string(dataVolume) + "/Music"));
    EXPECT_TRUE(waitUntil([&] { return notMeasured() == 0; })) << "nowhere below it";
    EXPECT_FALSE(recorded.job->input(recorded.job->calls() - 1).coverage);
}

// The focus goes back to the root before the next layout is keyed when its folder was detached,
// so the detached folder is never laid out; a scan in between keeps the focus.
TEST(MapLayout, DetachedFocusReturnsToTheRootBeforeTheLayout)
{
    SlowLayout slow;
    slow.job->releaseAll();
    MapFixture f(slow.operations());
    f.scan("/r", musicTree("/r"));
    f.map->setCanvasSize({400, 300});
    const std::int64_t docs = f.node("/r/Docs"), sub = f.node("/r/Docs/sub");
    f.map->setFocus(sub);
    // The first layout was for the root and the second is for sub, so both are done with before
    // the tree changes.
    ASSERT_TRUE(waitUntil([&] { return slow.job->calls() == 2; }));

    // The same shape again with Docs detached: its index is still below the count.
    OrletCore::FileTree edited = musicTree("/r");
    edited.remove({docs});
    // The scan is started by hand, not through the fixture's scan, so that its completion can be
    // held back and given the edited tree.
    f.model->startScan("/r");
    EXPECT_EQ(f.map->focus(), sub) << "no tree while the scan runs: the focus waits";
    std::size_t before = slow.job->calls();
    {
        CoreServices::ScanCompletion completion;
        {
            std::lock_guard guard(f.fake.log->lock);
            // The completion is copied under the log's lock and called after the lock is released,
            // so whatever it sets off in the fake does not run with the lock held.
            completion = f.fake.log->scanCompletions.back();
        }
        completion({std::move(edited), false, {}, std::nullopt, 0});
    }
    ASSERT_TRUE(waitUntil([&] { return slow.job->calls() > before; }));
    EXPECT_EQ(f.map->focus(), 0);
    // Checking every layout since the completion, and not just the last one, would catch one that
    // was keyed for the detached folder before the focus moved.
    for (std::size_t i = before; i < slow.job->calls(); ++i) EXPECT_EQ(slow.job->input(i).focus, 0) << i;
    EXPECT_EQ(f.map->layoutKey()->focus, 0);

    // An attached focus survives a new version.
    f.scan("/r", musicTree("/r"));
    f.map->setFocus(f.node("/r/Music"));
    f.scan("/r", musicTree("/r"));
    EXPECT_EQ(f.map->focus(), f.node("/r/Music"));
}

// A scan's tree is not the tree before it: the folder that was open is looked for by its path,
// and every index of the old tree is forgotten.
TEST(MapLayout, AScanShowsTheFolderOpenBeforeAtItsPathOrTheRoot)
{
    // Putting the filler first changes the order in which the new tree's entries are given, so an
    // index kept from the old tree is unlikely to name the same folder again.
    const auto withFirst = [](std::vector<OrletTest::TreeEntry> first, const std::vector<OrletTest::TreeEntry>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const std::vector<OrletTest::TreeEntry> music = {{"Music/a.mp3", 3'000'000'000}, {"Music/b.mp3", 2'000'000'000},
                                                     {"Docs/sub/x.txt", 1'000'000'000}, {"Docs/y.txt", 500'000'000},
                                                     {"file.txt", 100'000'000}};
    const std::vector<OrletTest::TreeEntry> filler = {{"New/n1.bin", 10}, {"New/n2.bin", 10}, {"New/n3.bin", 10},
                                                      {"New/n4.bin", 10}, {"New/n5.bin", 10}, {"New/n6.bin", 10}};
    struct Case {
        const char* what;
        const char* open; // the folder open before the scan, below "/r"; "" for the root
        const char* root; // what is scanned next
        std::vector<OrletTest::TreeEntry> entries;
        const char* shown; // the folder shown after it; nothing for its root
    };
    // A null result means the new root. The open folder is kept only if its full path leads to a
    // folder with something in it: /r/Docs/sub is found again in a scan of /r/Docs, but not in one
    // of /elsewhere with the same entries. An open root is not carried over, so going from /r to /
    // shows / itself.
    const Case cases[] = {
        {"the same folder again, grown", "Docs/sub", "/r", withFirst(filler, music), "/r/Docs/sub"},
        {"the same folder again, with it gone", "Docs/sub", "/r", withFirst(filler, {{"Docs/y.txt", 5}}), nullptr},
        {"the same folder again, with it empty", "Docs/sub", "/r",
         withFirst(filler, {{"Docs/sub", 0, OrletCore::NodeFlags::folder}, {"Docs/y.txt", 5}}), nullptr},
        {"the same folder again, with a file in its place", "Docs/sub", "/r",
         withFirst(filler, {{"Docs/sub", 5}, {"Docs/y.txt", 5}}), nullptr},
        {"another folder", "Docs/sub", "/elsewhere", withFirst(filler, music), nullptr},
        {"the folder that holds the open one", "Docs/sub", "/r/Docs",
         withFirst(filler, {{"sub/x.txt", 5}, {"y.txt", 5}}), "/r/Docs/sub"},
        {"the open folder itself", "Docs", "/r/Docs", withFirst(filler, {{"sub/x.txt", 5}, {"y.txt", 5}}), nullptr},
        {"a folder around the scanned one, from its root", "", "/", withFirst(filler, {{"r/Music/a.mp3", 5}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture f;
        f.scan("/r", OrletTest::makeTree("/r", music));
        f.map->setCanvasSize({400, 300});
        if (*c.open != '\0') f.map->setFocus(f.node(std::string("/r/") + c.open));
        // The old tree is laid out before the next scan, so there are old tiles and an old key
        // that could wrongly live on.
        ASSERT_TRUE(f.laidOut());

        f.scan(c.root, OrletTest::makeTree(c.root, c.entries));
        // The expected index is looked up in the new tree, after the scan; looked up earlier, it
        // would belong to the old one.
        const std::int64_t shown = c.shown != nullptr ? f.node(c.shown) : 0;
        EXPECT_EQ(f.map->focus(), shown);
        EXPECT_EQ(f.map->layoutKey()->focus, shown) << "the first layout of the new tree is for it";
        EXPECT_EQ(f.map->breadcrumbs().back(), shown);
    }
}

// The tile last pointed at names a node of the old tree: until the new tree's first layout, the
// readout and the context menu see no tile at all.
TEST(MapLayout, AScanForgetsTheTilePointedAt)
{
    SlowLayout slow;
    MapFixture f(slow.operations());
    f.scan("/r", musicTree("/r"));
    f.map->setCanvasSize({400, 300});
    ASSERT_TRUE(slow.job->waitForCalls(1));
    slow.job->release(0);
    ASSERT_TRUE(f.laidOut());
    // The old tree has 13 nodes, counting the root and the folders, and the new one has 21. The
    // index of file.txt would therefore still be in range afterwards, so a range check alone could
    // not tell that it is out of date.
    const auto file = f.tileOf(f.node("/r/file.txt"));
    ASSERT_TRUE(file);
    f.map->hoverAt(spot(*file));
    ASSERT_TRUE(f.map->describedTile());

    f.scan("/elsewhere", OrletTest::makeTree("/elsewhere", {{"a/1", 5}, {"a/2", 5}, {"b/3", 5}, {"b/4", 5}, {"c/5", 5},
                                                             {"c/6", 5}, {"d/7", 5}, {"d/8", 5}, {"e/9", 5}, {"e/10", 5},
                                                             {"f/11", 5}, {"f/12", 5}, {"g/13", 5}}));
    ASSERT_TRUE(slow.job->waitForCalls(2)); // held: the tiles are still the old tree's
    EXPECT_FALSE(f.map->hovered());
    EXPECT_FALSE(f.map->describedTile());
    EXPECT_EQ(f.map->contextMenu().size(), 1u) << "only \"Nothing to do here\"";
    // The held layout is let go so that no work is left waiting when the test ends.
    slow.job->releaseAll();
}

// A session's moves and a put back edit the tree the focus belongs to: its node stays, unless it
// went to the Trash itself.
TEST(MapLayout, AnEditOfTheTreeKeepsTheFocusedNode)
{
    // Moving to the Trash needs files that exist on disk, so the live scan replaces the fake one
    // here.
    MapFixture f(MapLayoutJob::Operations::live(),
                 [](AppEnvironment& environment) { environment.core.scan = CoreServices::live().scan; });
    const std::string root = scanFiles(f.fake, *f.model,
                                       {{"Folder/inner/c.bin", 5000}, {"Folder/inner/d.bin", 5000}, {"Folder/e.bin", 5000},
                                        {"a.bin", 5000}, {"b.bin", 5000}});
    f.map->setCanvasSize({400, 300});
    const std::int64_t inner = f.node(root + "/Folder/inner");
    f.map->setFocus(inner);
    ASSERT_TRUE(f.laidOut());

    // An ASSERT inside a lambda leaves just the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    const auto moveToTrash = [&](const std::string& path) {
        const auto item = OrletCore::DeletionItem::fromTree(*f.model->tree(), f.node(path), OrletCore::DeletionModule::map,
                                                            f.model->policy());
        ASSERT_TRUE(item && item->isSelectable()) << path;
        // The last report is cleared first; otherwise the wait below would be met at once by the
        // report of an earlier move.
        f.model->setLastReport(std::nullopt);
        f.model->requestTrash({*item});
        f.model->confirmTrash();
        ASSERT_TRUE(waitUntil([&] { return f.model->lastReport().has_value(); }));
        ASSERT_EQ(f.model->lastReport()->moved.size(), 1u) << path;
    };

    // Holding the shared pointer keeps the old tree alive, so a new tree cannot be given the same
    // address and the comparison means something.
    const std::shared_ptr<const OrletCore::FileTree> before = f.model->tree();
    ASSERT_NO_FATAL_FAILURE(moveToTrash(root + "/a.bin"));
    ASSERT_NE(f.model->tree(), before) << "an edit makes a new tree";
    EXPECT_EQ(f.map->focus(), inner);
    // The index is unchanged and still leads to the same path, so an edit does not renumber the
    // nodes that stay.
    EXPECT_EQ(f.model->tree()->walkedPath(inner), root + "/Folder/inner");
    ASSERT_NO_FATAL_FAILURE(moveToTrash(root + "/Folder/inner/c.bin"));
    EXPECT_EQ(f.map->focus(), inner) << "what went was inside it";

    const std::int64_t version = f.model->treeVersion();
    // The session put back is the one that moved c.bin. The version is checked without a wait, so
    // the new tree must be in place when the call returns.
    f.model->putBackSession(f.model->lastReport()->sessionID);
    ASSERT_EQ(f.model->treeVersion(), version + 1);
    EXPECT_EQ(f.map->focus(), inner);
    EXPECT_EQ(f.map->layoutKey()->focus, inner);

    // The focused folder goes along with the one above it; its node is then detached, and the
    // focus falls back to the root.
    ASSERT_NO_FATAL_FAILURE(moveToTrash(root + "/Folder"));
    EXPECT_EQ(f.map->focus(), 0) << "the folder above it went";
}

TEST(MapInteraction, HoverClickAndBreadcrumbs)
{
    MapFixture f;
    f.scan("/home/ann/r/", musicTree("/home/ann/r"));
    EXPECT_EQ(f.map->displayRoot(), "r") << "trailing slashes ignored";
    f.map->setCanvasSize({800, 600});
    ASSERT_TRUE(f.laidOut());
    EXPECT_THAT(f.map->breadcrumbs(), ElementsAre(0));

    const std::int64_t docs = f.node("/home/ann/r/Docs"), sub = f.node("/home/ann/r/Docs/sub");
    const std::int64_t file = f.node("/home/ann/r/file.txt"), x = f.node("/home/ann/r/Docs/sub/x.txt");
    // Each signal carries the rectangle to clear and the one to highlight, so the list shows both
    // how often the map repaints and where.
    std::vector<std::pair<QRectF, QRectF>> repaints;
    QObject::connect(f.map.get(), &MapController::hoveredChanged,
                     [&](QRectF previous, QRectF current) { repaints.emplace_back(previous, current); });

    // The tile is copied because the later layouts replace the controller's own list, while its
    // rectangle is still needed for the comparison below.
    const TreemapTile fileTile = *f.tileOf(file);
    f.map->hoverAt(spot(fileTile));
    ASSERT_TRUE(f.map->hovered());
    EXPECT_EQ(f.map->hovered()->id, file);
    f.map->hoverAt(spot(fileTile) + QPointF(0.5, 0));
    EXPECT_EQ(repaints.size(), 1u) << "the same tile again repaints nothing";
    f.map->hoverAt(std::nullopt);
    EXPECT_FALSE(f.map->hovered()) << "the pointer left";
    ASSERT_EQ(repaints.size(), 2u);
    // Leaving gives the old tile's rectangle as the area to clear and an empty one as the new
    // highlight.
    EXPECT_EQ(repaints[1].first, QRectF(fileTile.rect.x, fileTile.rect.y, fileTile.rect.width, fileTile.rect.height));
    EXPECT_TRUE(repaints[1].second.isEmpty());

    f.map->clickAt(spot(fileTile));
    EXPECT_EQ(f.map->focus(), 0) << "a file's folder is already the focus";
    // x.txt is drawn two folders below the root, so one click goes past Docs straight to sub; the
    // breadcrumbs still list Docs in between.
    f.map->clickAt(spot(*f.tileOf(x)));
    EXPECT_EQ(f.map->focus(), sub) << "a file in an opened subfolder opens that subfolder";
    EXPECT_THAT(f.map->breadcrumbs(), ElementsAre(0, docs, sub));

    // A completed layout clears the highlight.
    ASSERT_TRUE(waitUntil([&] { return f.map->layoutKey()->focus == sub && f.tileOf(x).has_value(); }));
    f.map->hoverAt(spot(*f.tileOf(x)));
    ASSERT_TRUE(f.map->hovered());
    // Another size brings another layout, and the highlight goes with the old tiles even though
    // x.txt is still on the map.
    f.map->setCanvasSize({700, 600});
    ASSERT_TRUE(waitUntil([&] { return !f.map->hovered().has_value(); }));

    f.map->setFocus(f.map->breadcrumbs().front());
    EXPECT_EQ(f.map->focus(), 0) << "the first crumb goes back to the root";
}

TEST(MapInteraction, DrillInTargets)
{
    MapFixture f;
    f.scan("/r", musicTree("/r"));
    // Tiles are made by hand because drillInto goes by a tile's content, so a case can use one
    // that the focused folder would not show.
    const auto tile = [&](TreemapTile::Content content) {
        TreemapTile made;
        made.content = content;
        return made;
    };
    const std::int64_t docs = f.node("/r/Docs");
    struct Case {
        const char* name;
        std::int64_t focus;
        TreemapTile tile;
        std::int64_t expected;
    };
    // The starting focus is chosen to tell the outcomes apart: from Docs, a result of 0 means that
    // the parent was opened, and Docs again means that nothing happened. The index 9999 lies past
    // the end of the tree and must be turned away, not looked up.
    const Case cases[] = {
        {"a folder with content opens", 0, tile(TreemapTile::Content::node(docs)), docs},
        {"a package shows its parent", docs, tile(TreemapTile::Content::node(f.node("/r/App.app"))), 0},
        {"an empty folder shows its parent", docs, tile(TreemapTile::Content::node(f.node("/r/empty"))), 0},
        {"a file in a deeper folder shows that folder", 0, tile(TreemapTile::Content::node(f.node("/r/Docs/y.txt"))), docs},
        {"the root has no parent to show", docs, tile(TreemapTile::Content::node(0)), 0},
        {"smaller items do nothing", docs, tile(TreemapTile::Content::smallerItems(0, 3)), docs},
        {"the not-measured tile does nothing", docs, tile(TreemapTile::Content::notMeasured(2)), docs},
        {"a node of another tree does nothing", docs, tile(TreemapTile::Content::node(9999)), docs},
    };
    for (const Case& c : cases) {
        f.map->setFocus(c.focus);
        f.map->drillInto(c.tile);
        EXPECT_EQ(f.map->focus(), c.expected) << c.name;
    }
}

TEST(MapReadout, TitlesAndShares)
{
    MapFixture f;
    f.scan(dataVolume, OrletTest::makeTree(dataVolume, {{"Users/ann/Music/a.mp3", 1'250'000'000},
                                                         {"Users/ann/Music/b.mp3", 1'250'000'000},
                                                         {"Users/ann/empty", 0, OrletCore::NodeFlags::folder}}));
    ASSERT_TRUE(f.model->coverage());
    const std::int64_t music = f.node(std::string(dataVolume) + "/Users/ann/Music");
    const std::int64_t a = f.node(std::string(dataVolume) + "/Users/ann/Music/a.mp3");
    const auto tile = [](TreemapTile::Content content, std::uint64_t bytes) {
        TreemapTile made;
        made.content = content;
        made.bytes = bytes;
        return made;
    };
    EXPECT_EQ(f.map->displayRoot(), "This computer\u2019s disk");

    struct Case {
        std::int64_t focus;
        TreemapTile tile;
        std::string title;
        std::string share;
    };
    // At the root the share is of the whole disk, 10 billion bytes: 1.25 billion is 12.5%, and 7.5
    // billion not measured is 75.0%. Inside Music it is of the folder's 2.5 billion, so the same
    // file is 50.0%. A focus that is not in the tree counts as the root. An empty folder has
    // nothing to divide by, so the share is left blank.
    const Case cases[] = {
        {0, tile(TreemapTile::Content::node(a), 1'250'000'000), std::string(dataVolume) + "/Users/ann/Music/a.mp3", "12.5%"},
        {music, tile(TreemapTile::Content::node(a), 1'250'000'000), std::string(dataVolume) + "/Users/ann/Music/a.mp3", "50.0%"},
        {9999, tile(TreemapTile::Content::node(a), 1'250'000'000), std::string(dataVolume) + "/Users/ann/Music/a.mp3", "12.5%"},
        {music, tile(TreemapTile::Content::smallerItems(music, 37), 1), "37 smaller items in Music", "0.0%"},
        {0, tile(TreemapTile::Content::notMeasured(12), 7'500'000'000),
         "Not measured: snapshots, system and hidden data; 12 items could not be read", "75.0%"},
        {0, tile(TreemapTile::Content::notMeasured(0), 0),
         "Not measured: snapshots, system and hidden data; 0 items could not be read", "0.0%"},
        {f.node(std::string(dataVolume) + "/Users/ann/empty"), tile(TreemapTile::Content::node(a), 5), std::string(dataVolume) + "/Users/ann/Music/a.mp3", ""},
    };
    for (const Case& c : cases) {
        f.map->setFocus(c.focus);
        // The title gives the full path whatever the focus is; only the share depends on it.
        EXPECT_EQ(f.map->readoutTitle(c.tile), c.title);
        EXPECT_EQ(f.map->percentOfParent(c.tile), c.share) << c.title << " under " << c.focus;
    }
}

TEST(MapReadout, ProgressiveCanvasFromLiveProgress)
{
    OrletTest::TempDir folder;
    MapFixture f(MapLayoutJob::Operations::live(), [&](AppEnvironment& environment) {
        environment.options.diagnosticsPath = folder / "d.json";
    });
    // The same 16 points are taken off here, so the tiles have 500 by 300 to share.
    f.map->setCanvasSize({516, 316});
    f.model->startScan("/r");
    EXPECT_TRUE(f.map->progressTiles().empty()) << "no progress yet";
    f.report({10, 0, 0, 0.25, {{"big", 3'000, true}, {"none", 0, false}, {"small", 1'000, false}}});
    // The tiles may come some time after the report, so the test waits for them.
    ASSERT_TRUE(waitUntil([&] { return !f.map->progressTiles().empty(); }));
    const auto& tiles = f.map->progressTiles();
    ASSERT_EQ(tiles.size(), 2u) << "entries of 0 bytes are left out";
    EXPECT_EQ(tiles[0].name, "big");
    EXPECT_EQ(tiles[1].name, "small");
    // The two tiles fill the whole area in the ratio 3 to 1 of their bytes: 112,500 and 37,500 of
    // 150,000. The tolerance allows for floating-point division.
    EXPECT_NEAR(tiles[0].rect.area() + tiles[1].rect.area(), 500.0 * 300.0, 1e-6);
    EXPECT_NEAR(tiles[0].rect.area(), 3 * tiles[1].rect.area(), 1e-6);
    // The tiles drawn from progress already set this mark, before the scan has finished.
    EXPECT_TRUE(f.diagnostics->report()["marks"].contains("firstTilesDrawn"));
}

TEST(MapDiagnostics, SamplesAndTheHoverSelfTest)
{
    struct Case {
        std::int64_t hovers;
        bool cancelled;
        std::size_t selfTestSamples;
    };
    // The self-test makes as many hover samples as it is told to after a complete scan, and none
    // after a cancelled one, even when 3 are asked for.
    for (const Case& c : {Case{3, false, 3}, Case{0, false, 0}, Case{3, true, 0}}) {
        OrletTest::TempDir folder;
        MapFixture f(MapLayoutJob::Operations::live(), [&](AppEnvironment& environment) {
            environment.options.diagnosticsPath = folder / "d.json";
            environment.options.simulatedHovers = c.hovers;
        });
        f.scan("/r", musicTree("/r"), c.cancelled);
        f.map->setCanvasSize({400, 300});
        ASSERT_TRUE(f.laidOut());
        // The simulated hovers may still be running once the layout is done; the pause lets them
        // finish and would also bring out any beyond the expected number.
        settle(0.1);
        nlohmann::json report = f.diagnostics->report();
        // One focus and one size make one layout, and so one drill sample.
        EXPECT_EQ(report["drillSamples"], 1);
        EXPECT_EQ(report["hoverSamples"], c.selfTestSamples) << c.hovers << (c.cancelled ? " cancelled" : "");
        EXPECT_TRUE(report["marks"].contains("firstTilesDrawn"));
        f.map->hoverAt(QPointF(1, 1));
        f.map->hoverAt(std::nullopt);
        // The two calls just made add one sample each, on top of those of the self-test: 3 becomes
        // 5.
        EXPECT_EQ(f.diagnostics->report()["hoverSamples"], c.selfTestSamples + 2) << "leaving counts too";
    }
}

// Builds a real folder in the temporary home and scans it, so deletion items see real files.
struct RealMap : MapFixture {
    std::string root;

    RealMap()
        : MapFixture(MapLayoutJob::Operations::live(),
                     [](AppEnvironment& environment) { environment.core.scan = CoreServices::live().scan; })
    {
        // The folder and its files have to be on disk before the scan starts. Changes made after
        // the constructor are unknown to the tree, which the menu tests make use of.
        root = fake.home.makeFolder("scan");
        fake.home.writeFile("scan/Docs/report.txt", std::string(40'000, 'r'));
        fake.home.writeFile("scan/Docs/a & b.txt", std::string(20'000, 'a'));
        fake.home.writeFile("scan/file.txt", std::string(30'000, 'f'));
        fake.home.writeFile("scan/changed.txt", std::string(30'000, 'c'));
        fake.home.writeFile("scan/gone.txt", std::string(30'000, 'g'));
        model->startScan(root);
        // EXPECT is used because the ASSERT macros return from the function they stand in, which a
        // constructor does not allow.
        EXPECT_TRUE(waitUntil([&] { return model->scanState() == AppModel::ScanState::done; }));
        map->setCanvasSize({600, 400});
        EXPECT_TRUE(laidOut());
    }
    std::vector<std::string> menu(const std::string& relative)
    {
        // The menu is built for the tile last pointed at, so the pointer is moved first. The path
        // must have a tile in the current layout, since the optional is read unchecked.
        map->hoverAt(spot(*tileOf(node(root + "/" + relative))));
        std::vector<std::string> texts;
        for (const MapMenuItem& item : map->contextMenu())
            texts.push_back(item.divider ? "-" : (item.enabled ? "" : "(off) ") + item.text);
        return texts;
    }
};

TEST(MapContextMenu, ItemsForAFileAFolderAndBlockedOrMissingItems)
{
    RealMap f;
    // The stream is a temporary and closes at the end of the statement, so the extra bytes are on
    // disk before the menu is asked for. The scanned size of 30,000 no longer matches.
    std::ofstream(f.root + "/changed.txt", std::ios::app) << "more";
    std::filesystem::remove(f.root + "/gone.txt");

    EXPECT_THAT(f.menu("file.txt"), ElementsAre("Show in File Manager", "-", "Move to Trash\u2026"));
    EXPECT_THAT(f.menu("Docs"),
                ElementsAre("Show in File Manager", "Open \u201cDocs\u201d in the Map", "-", "Move to Trash\u2026"));
    // The map still shows both files as they were scanned; the menu looks at the disk when it is
    // built. A changed file keeps its Trash item, switched off and with the reason in its text.
    EXPECT_THAT(f.menu("changed.txt"), ElementsAre("Show in File Manager", "-",
                                                   "(off) Move to Trash\u2026 \u2014 Changed since the scan \u2014 scan again"));
    EXPECT_THAT(f.menu("gone.txt"), ElementsAre("Show in File Manager", "-")) << "no item for a file that is gone";

    // A point outside the canvas lies on no tile, and the menu then holds one disabled line
    // instead of being empty.
    f.map->hoverAt(QPointF(-5, -5));
    ASSERT_FALSE(f.map->hovered());
    const auto nothing = f.map->contextMenu();
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_EQ(nothing[0].text, "Nothing to do here");
    EXPECT_FALSE(nothing[0].enabled);
}

TEST(MapContextMenu, ActionsRevealOpenAndRequestTheTrash)
{
    RealMap f;
    const std::int64_t docs = f.node(f.root + "/Docs");
    f.map->hoverAt(spot(*f.tileOf(docs)));
    auto items = f.map->contextMenu();
    // The actions are called by position, so the length is checked first: show, open, divider and
    // Trash for a folder.
    ASSERT_EQ(items.size(), 4u);
    items[0].action();
    EXPECT_THAT(f.revealed, ElementsAre(f.root + "/Docs"));
    items[1].action();
    EXPECT_EQ(f.map->focus(), docs);

    ASSERT_TRUE(waitUntil([&] { return f.tileOf(f.node(f.root + "/Docs/a & b.txt")).has_value(); }));
    f.map->hoverAt(spot(*f.tileOf(f.node(f.root + "/Docs/a & b.txt"))));
    items = f.map->contextMenu();
    // A file has no item for opening it in the map, so the Trash moves up to position 2, behind
    // the divider.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(f.model->confirmRequest());
    items[2].action();
    ASSERT_TRUE(f.model->confirmRequest()) << "the confirmation is raised; nothing moves yet";
    ASSERT_EQ(f.model->confirmRequest()->items.size(), 1u);
    // The request holds the plain path, with its space and ampersand neither escaped nor doubled.
    EXPECT_EQ(f.model->confirmRequest()->items[0].url, f.root + "/Docs/a & b.txt");
    EXPECT_EQ(f.model->confirmRequest()->items[0].module, OrletCore::DeletionModule::map);
    EXPECT_TRUE(std::filesystem::exists(f.root + "/Docs/a & b.txt"));
}

// A file whose name is not UTF-8 is shown from the map by the bytes the disk names it with: the
// URL the file manager is asked for leads to the file itself.
TEST(MapContextMenu, ShowInFileManagerReachesAFileWhoseNameIsNotUtf8)
{
    RealMap f;
    const std::string file = f.fake.home.writeFile("scan/caf\xe9 \xff.bin", std::string(60'000, 'n'));
    // The fixture scanned before this file was written, so a second scan is needed to bring it
    // into the tree.
    f.model->startScan(f.root);
    ASSERT_TRUE(waitUntil([&] { return f.model->scanState() == AppModel::ScanState::done; }));
    // The node is looked up by the path's raw bytes, so finding it shows that the scan kept the
    // name as the disk has it.
    const auto node = f.model->tree()->indexOfPath(file, OrletCore::PathCanonicalizer::shared());
    ASSERT_TRUE(node);
    ASSERT_TRUE(waitUntil([&] { return f.tileOf(*node).has_value(); }));
    f.map->hoverAt(spot(*f.tileOf(*node)));
    const auto items = f.map->contextMenu();
    ASSERT_FALSE(items.empty());
    items[0].action();
    // An ASSERT, because the first entry of the list is read below.
    ASSERT_THAT(f.revealed, ElementsAre(file));

    QUrl asked;
    const LiveDesktop::FileManager fileManager{
        .showItem = [&asked](const QUrl& item, std::function<void(bool)> answered) {
            asked = item;
            answered(true);
        },
        .open = [](const QUrl&) { return false; },
        .alert = [](const std::string&, const std::string&, const std::string&) {},
    };
    // The fixture only noted the path that the menu passed on. Giving that path to the real reveal
    // joins the two halves, from the tile to the URL.
    LiveDesktop::reveal(fileManager, f.revealed[0]);
    // The escapes are decoded to bytes and not to text, since E9 and FF would not survive a
    // conversion from UTF-8.
    const std::string reached = QByteArray::fromPercentEncoding(asked.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    EXPECT_EQ(reached, file);
    EXPECT_TRUE(std::filesystem::is_regular_file(reached));
}

// The keyboard's steps across a treemap of five tiles, from each to its neighbour straight across:
//   +--------+---+
//   |        | B |
//   |   A    +---+
//   |        | C |
//   +---+----+---+
//   | D |    E   |
//   +---+--------+
TEST(MapKeys, ArrowsGoToTheNeighbourStraightAcross)
{
    using TileSteps::Step;
    const auto tile = [](std::int64_t id, OrletCore::TreemapRect rect, std::int64_t depth = 0) {
        TreemapTile made;
        made.id = id;
        made.content = TreemapTile::Content::node(id);
        made.rect = rect;
        made.depth = depth;
        return made;
    };
    // Tile 1 covers the same area as A but lies one level deeper, and tile 6 is a sliver half a
    // point wide; level is expected to drop both. The others are A 0, E 2, C 3, B 4 and D 5.
    const std::vector<TreemapTile> tiles{tile(0, {0, 0, 64, 70}),   tile(1, {0, 0, 64, 70}, 1), tile(2, {30, 70, 70, 30}),
                                         tile(3, {64, 30, 36, 40}), tile(4, {64, 0, 36, 30}),   tile(5, {0, 70, 30, 30}),
                                         tile(6, {20, 20, 0.5, 30})};
    const std::vector<TreemapTile> level = TileSteps::level(tiles);
    std::vector<std::int64_t> ids;
    for (const TreemapTile& t : level) ids.push_back(t.id);
    EXPECT_THAT(ids, ElementsAre(0, 2, 3, 4, 5)) << "the shown level's painted tiles, in their order";
    // In `level`: A 0, E 1, C 2, B 3, D 4.
    enum { A, E, C, B, D };
    struct Case {
        int from;
        Step step;
        std::optional<std::size_t> to;
    };
    // A step follows a straight line from the tile's middle. A's middle is at height 35, which
    // falls in C (30 to 70) and not in B (0 to 30). E's is at 30 + 70 / 2 = 65 across, one point
    // past A's edge at 64, so up leads to C. First and last go by the order of the list, not by
    // position.
    const Case cases[] = {
        {A, Step::right, C},          // the line through A's middle meets C; B lies off it
        {A, Step::down, E},           // and E, not D beside it
        {A, Step::left, std::nullopt}, // the edge: nowhere further
        {A, Step::up, std::nullopt},
        {B, Step::down, C},
        {B, Step::left, A},
        {B, Step::right, std::nullopt},
        {C, Step::down, E},
        {C, Step::up, B},
        {C, Step::left, A},
        {E, Step::up, C},             // its middle lies under C, just past A's edge
        {E, Step::left, D},
        {D, Step::up, A},
        {D, Step::right, E},
        {C, Step::first, A},
        {A, Step::last, D},
    };
    for (const Case& c : cases) {
        // The trace gives the tile's id, which differs from its index in the list: C is index 2
        // but id 3.
        SCOPED_TRACE(testing::Message() << "from " << level[static_cast<std::size_t>(c.from)].id << " step "
                                        << static_cast<int>(c.step));
        EXPECT_EQ(TileSteps::next(level, static_cast<std::size_t>(c.from), c.step), c.to);
    }
    // An empty map has no first tile either, so the step gives nothing and does not read the list.
    EXPECT_EQ(TileSteps::next({}, 0, Step::first), std::nullopt);
}

// The current tile: the keyboard's coming places it on the first tile; a layout for another size
// keeps it; the readout names the tile last pointed at or moved to while the keyboard is in use, and
// the pointer's tile once it is not; going up places it on the folder left.
TEST(MapKeys, TheCurrentTileAndTheReadout)
{
    MapFixture f;
    f.scan("/r", musicTree("/r"));
    f.map->setCanvasSize({600, 400});
    ASSERT_TRUE(f.laidOut());
    EXPECT_EQ(f.map->current(), std::nullopt);
    // There is no current tile until the keyboard is in use; this call is what places it.
    f.map->setKeyboardInUse(true);
    const std::int64_t music = f.node("/r/Music"), docs = f.node("/r/Docs");
    ASSERT_TRUE(f.map->current());
    EXPECT_EQ(f.map->current()->id, music) << "the largest entry";
    EXPECT_EQ(f.map->describedTile(), f.map->current());

    // The pointer and the keyboard each keep their own tile, and the readout follows whichever
    // moved last. That is why Docs comes back below without another hover.
    f.map->hoverAt(spot(*f.tileOf(docs)));
    EXPECT_EQ(f.map->describedTile()->id, docs) << "the pointer moved last";
    f.map->step(TileSteps::Step::last);
    EXPECT_EQ(f.map->describedTile(), f.map->current()) << "the keyboard moved last";
    EXPECT_NE(f.map->current()->id, music);
    f.map->step(TileSteps::Step::first);
    f.map->setKeyboardInUse(false);
    EXPECT_EQ(f.map->describedTile()->id, docs) << "the keyboard gone, the pointer's tile";

    f.map->setCanvasSize({640, 420});
    // The key takes the new width before the tiles are there, so the wait also asks for the job to
    // be idle.
    ASSERT_TRUE(waitUntil([&] { return !f.map->layoutJob().busy() && f.map->layoutKey()->width == 640; }));
    ASSERT_TRUE(f.map->current());
    EXPECT_EQ(f.map->current()->id, music) << "kept across layouts";
    // The same node is kept, but its rectangle has to come from the new tiles; the old one would
    // put the mark in the wrong place.
    EXPECT_EQ(f.map->current()->rect, f.tileOf(music)->rect) << "where the new layout put it";

    f.map->setFocus(docs);
    ASSERT_TRUE(waitUntil([&] { return !f.map->layoutJob().busy() && f.map->layoutKey()->focus == docs; }));
    EXPECT_EQ(f.map->current()->id, f.node("/r/Docs/sub")) << "inside: its largest entry";
    // goUp reports whether it moved. The current tile becomes Docs, the folder just left, and not
    // Music, which is the largest entry and would be the pick on a first visit.
    EXPECT_TRUE(f.map->goUp());
    ASSERT_TRUE(waitUntil([&] { return !f.map->layoutJob().busy() && f.map->layoutKey()->focus == 0; }));
    EXPECT_EQ(f.map->current()->id, docs) << "back up: the folder left";
    f.map->openCurrent();
    EXPECT_EQ(f.map->focus(), docs) << "Return opens it as a click does";
}

} // namespace
} // namespace VeltraneOrlet
