// The Map screen's widgets: the canvas area's three pages, the header's crumbs, the readout with
// the legend, the context menu as it is filled, and the pictures under build/snapshots/.

#include "VeltraneOrlet/views/screens/map/MapView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FitSwitcher.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"

#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/MapFixture.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using OrletCore::NodeFlags;
using OrletCore::TreemapTile;

// Drives the map screen through a fake model and checks what its widgets show, saving a picture at
// many of the steps. MapScreen builds the model and then the view on it; a test feeds it a tree,
// waits for the layout of the expected focus, sends real mouse and key events, and reads back the
// header, the readout and the controller. Focus changes at once but tiles arrive later from the
// layout job, so tiles are looked up after laidOutAt() has succeeded. Nodes are named by path and
// turned into indices when needed, since an index holds for one tree.
constexpr std::uint64_t GB = 1'000'000'000;

// A whole disk in miniature: applications, a home with films, downloads and long or odd names,
// system files; the volume reports more used space than the tree holds.
OrletCore::FileTree wholeDisk()
{
    // Packages are listed as entries of their own because their flags have to be given; plain
    // folders such as Users/ann follow from the paths of the files under them.
    const NodeFlags package = NodeFlags::folder | NodeFlags::package;
    // The files add up to 42.7 GB. MapScreen's volume reports 60 GB used, so 17.3 GB remain for
    // the not-measured tile. Changing a size here also changes the shares that the hover test
    // expects: 2 of 60 GB, and 0.9 of the 8.4 GB in Downloads.
    return OrletTest::makeTree(dataVolume,
                               {{"Applications/Xcode.app", 0, package},
                                {"Applications/Xcode.app/Contents/Xcode", 12 * GB},
                                {"Applications/Safari.app", 0, package},
                                {"Applications/Safari.app/Contents/Safari", GB / 2},
                                {"Users/ann/Movies/Holiday 2019.mov", 4 * GB},
                                {"Users/ann/Movies/Tom & Jerry <b>.mov", 2 * GB},
                                {"Users/ann/Movies/Trip.mp4", 1'200'000'000},
                                {"Users/ann/Downloads/ubuntu-24.04-desktop-amd64.iso", 6 * GB},
                                {"Users/ann/Downloads/photos-backup.zip", 1'500'000'000},
                                {"Users/ann/Downloads/A report with a very long name that the readout has to cut "
                                 "somewhere in the middle because it does not fit.pdf",
                                 900'000'000},
                                {"Users/ann/Documents/Taxes 2024.pdf", 300'000'000},
                                {"Users/ann/Documents/Thesis.docx", 200'000'000},
                                {"Users/ann/VMs/Windows 11.vmdk", 8 * GB},
                                {"Users/ann/Library/Caches/com.example.cache", 700'000'000},
                                {"Library/Developer/CoreSimulator/device.img", 3 * GB},
                                {"private/var/vm/sleepimage", 2 * GB},
                                {"usr/lib/libsystem.dylib", 400'000'000}});
}

// Wide enough for the legend to fit beside the hint, yet too narrow for the longest path in the
// readout. The tests rely on both.
constexpr QSize viewSize(960, 640);

// A map screen over the fake model, shown in its own window.
struct MapScreen : MapModel {
    // Destroyed before the model, which is a member of the base, so the view never outlives what
    // it refers to.
    std::unique_ptr<MapView> view;

    explicit MapScreen(const std::function<void(AppEnvironment&)>& adjust = {},
                       MapLayoutJob::Operations layout = MapLayoutJob::Operations::live())
        : MapModel([&](AppEnvironment& environment) {
              // MapModel calls this after setting its own 20 GB volume, so this reader replaces
              // that one. The numbers have to leave more used space than wholeDisk() holds, or
              // there would be no unmeasured rest to show.
              environment.core.readVolume = [](const std::string&) {
                  return std::optional<OrletCore::VolumeInfo>({100 * GB, 40 * GB, 60 * GB, 38 * GB});
              };
              // The test's own changes come last and can therefore override the volume above. They
              // run before the model is built, which takes the environment as it is then.
              if (adjust) adjust(environment);
          })
    {
        view = std::make_unique<MapView>(*model, layout);
        view->resize(viewSize);
        view->show();
        // The tests ask widgets for isVisible(), which is false for a child until its window is
        // shown, so the constructor waits for the window before it returns.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    MapController& controller() { return view->controller(); }
    std::optional<TreemapTile> tile(const std::string& path)
    {
        // The tile comes back as a copy and stays readable after a new layout, but its rectangle
        // then no longer matches the canvas. An unknown path is reported as a failure by node(),
        // which then answers 0, the root.
        return tileOf(controller().tiles(), node(path));
    }
    std::optional<TreemapTile> notMeasuredTile()
    {
        // This tile stands for no node of the tree, so it cannot be found by path like the others
        // and is recognised by the kind of its content.
        for (const TreemapTile& t : controller().tiles())
            if (std::holds_alternative<TreemapTile::Content::NotMeasured>(t.content.value)) return t;
        return std::nullopt;
    }
    bool laidOutAt(std::int64_t focus)
    {
        // Having tiles is not enough, because they may belong to the previous focus: the key must
        // name the wanted one and no job may be running. The focus is a node index of the current
        // tree, so compute it after a rescan, not before.
        return waitUntil([&] {
            return !controller().tiles().empty() && controller().layoutKey() && controller().layoutKey()->focus == focus &&
                   !job().busy();
        });
    }
    const MapLayoutJob& job() { return controller().layoutJob(); }
    // The widgets of that name on screen now (the header's old ones go after the event that
    // replaced them).
    template <typename T>
    std::vector<T*> shown(const char* name)
    {
        // A widget also counts as invisible when one of its parents is hidden. Fetch the list
        // again after each change of focus and do not keep its pointers, since the header replaces
        // these widgets.
        std::vector<T*> found;
        for (T* widget : view->findChildren<T*>(QString::fromUtf8(name)))
            if (widget->isVisible()) found.push_back(widget);
        return found;
    }
    QStringList crumbs()
    {
        QStringList texts;
        for (QToolButton* crumb : shown<QToolButton>("crumb")) texts << crumb->text();
        return texts;
    }
    QString readout(const char* name)
    {
        // A hidden widget answers "(hidden)", which keeps it apart from a visible one with blank
        // text. A name that matches nothing answers the same, so a mistyped name can pass a check
        // for hidden.
        QWidget* widget = Widgets::byName(*view, QString::fromUtf8(name));
        if (widget == nullptr || !widget->isVisible()) return QStringLiteral("(hidden)");
        if (auto* elided = qobject_cast<ElidedLabel*>(widget)) return elided->text();
        // The cast is unchecked: a name given here must belong to an ElidedLabel or a QLabel.
        return static_cast<QLabel*>(widget)->text();
    }
    // Tile rectangles are in the canvas's own coordinates, so the spot needs no mapping. For an
    // opened folder it lies in the label strip, where the pointer hits the folder and not a child.
    void moveTo(const TreemapTile& t) { QTest::mouseMove(view->canvas(), spot(t).toPoint()); }
};

TEST(MapView, PagesHeaderAndReadoutFollowTheScan)
{
    // Follows one screen through its three pages in order: empty, scanning, finished.
    MapScreen screen;
    MapView& view = *screen.view;
    EXPECT_EQ(view.shownPage()->objectName(), "emptyState");
    EXPECT_TRUE(Widgets::label(view, "Map")) << "the header without a tree";
    EXPECT_TRUE(Widgets::label(view, "Scan to see where your disk space went."));
    EXPECT_EQ(screen.readout("readoutHint"), " ") << "a blank line keeps the bar's height";
    EXPECT_FALSE(view.legendSwitch()->isVisible());
    Widgets::saveSnapshot(view, "map-empty");

    // Started on the model and not through scan(), which would also end the scan and leave no time
    // to look at the page shown meanwhile.
    screen.model->startScan(dataVolume);
    EXPECT_EQ(view.shownPage()->objectName(), "progressiveCanvas");
    EXPECT_TRUE(Widgets::label(view, QString::fromUtf8("Scanning\u2026 tiles fill in as folders are measured")));
    screen.report({1000, 0, 0, 0.25,
                   {{"Users", 30 * GB, true}, {"Applications", 12 * GB, true}, {"Library", 3 * GB, true},
                    {"private", 2 * GB, true}, {"usr", GB / 2, true}, {"tmp", 0, true}}});
    // Six folders were reported but five tiles are expected: "tmp" has a size of 0 and gets none.
    ASSERT_TRUE(waitUntil([&] { return screen.controller().progressTiles().size() == 5; }));
    Widgets::saveSnapshot(view, "map-progressive");

    CoreServices::ScanCompletion completion;
    {
        // The completion is copied out under the log's lock and called after the lock is released,
        // in the same way as complete() does it.
        std::lock_guard guard(screen.fake.log->lock);
        completion = screen.fake.log->scanCompletions.back();
    }
    completion({wholeDisk(), false, {}, std::nullopt, 0});
    ASSERT_TRUE(screen.laidOutAt(0));
    EXPECT_EQ(view.shownPage(), view.canvas());
    EXPECT_EQ(screen.crumbs(), QStringList{QString::fromUtf8("This computer\u2019s disk")});
    // Chevrons stand between crumbs, so a single crumb has none.
    EXPECT_EQ(screen.shown<QLabel>("chevron").size(), 0);
    EXPECT_EQ(screen.readout("readoutHint"), "Click or Return opens a folder. Right-click or Shift+F10 for actions.");
    EXPECT_EQ(screen.readout("readoutTitle"), "(hidden)");
    EXPECT_EQ(view.legendSwitch()->currentIndex(), 0) << "the legend fits a wide window";
    ASSERT_TRUE(screen.notMeasuredTile()) << "the volume's unmeasured space has its tile";
    Widgets::saveSnapshot(view, "map-root-light");
}

TEST(MapView, RootInDarkAppearance)
{
    // Declared before the screen, so that the widgets are created in the dark appearance and are
    // gone before it ends.
    Widgets::Appearance dark(Theme::Appearance::dark);
    MapScreen screen;
    screen.scan(dataVolume, wholeDisk());
    ASSERT_TRUE(screen.laidOutAt(0));
    Widgets::saveSnapshot(*screen.view, "map-root-dark");
}

TEST(MapView, HoverReadoutClickAndCrumbs)
{
    MapScreen screen;
    MapView& view = *screen.view;
    screen.scan(dataVolume, wholeDisk());
    ASSERT_TRUE(screen.laidOutAt(0));

    // The name holds an ampersand and something like a tag. A label that took it for rich text or
    // a shortcut mark would show it differently from the path.
    const std::string odd = std::string(dataVolume) + "/Users/ann/Movies/Tom & Jerry <b>.mov";
    const auto oddTile = screen.tile(odd);
    ASSERT_TRUE(oddTile);
    screen.moveTo(*oddTile);
    ASSERT_TRUE(screen.controller().hovered());
    EXPECT_EQ(screen.readout("readoutTitle"), QString::fromStdString(odd)) << "as plain text";
    EXPECT_EQ(screen.readout("readoutSize"), QString::fromStdString(OrletCore::ByteFormat::string(2 * GB)));
    // At the root the share is taken of the volume's used space, not of the tree's total: 2 of 60
    // GB is 3.3%, while 2 of the tree's 42.7 GB would be 4.7%.
    EXPECT_EQ(screen.readout("readoutShare"), "3.3%") << "of the volume's used 60 GB";
    EXPECT_EQ(screen.readout("readoutHint"), "(hidden)");
    EXPECT_FALSE(view.legendSwitch()->isVisible());
    settle();
    Widgets::saveSnapshot(view, "map-hovered");

    // An opened folder's highlight lies on its frame, not on its children.
    const auto movies = screen.tile(std::string(dataVolume) + "/Users/ann/Movies");
    // The folder has to be open for this step: spot() aims at the label strip in that case, and at
    // the middle of the tile otherwise.
    ASSERT_TRUE(movies && movies->showsChildren);
    screen.moveTo(*movies);
    EXPECT_EQ(screen.controller().hovered()->id, movies->id);
    settle();
    Widgets::saveSnapshot(view, "map-hovered-folder");

    const auto notMeasured = screen.notMeasuredTile();
    screen.moveTo(*notMeasured);
    // The text after the item count is left unchecked.
    EXPECT_THAT(screen.readout("readoutTitle").toStdString(),
                ::testing::StartsWith("Not measured: snapshots, system and hidden data; 0 items"));
    QTest::mouseClick(view.canvas(), Qt::LeftButton, Qt::NoModifier, spot(*notMeasured).toPoint());
    EXPECT_EQ(screen.controller().focus(), 0) << "the not-measured tile opens nothing";

    // Into the Downloads folder, then back by the first crumb.
    const std::int64_t downloads = screen.node(std::string(dataVolume) + "/Users/ann/Downloads");
    // The Downloads tile is looked up after Users has been laid out, because the click needs its
    // place in the layout that is on screen.
    screen.controller().setFocus(screen.node(std::string(dataVolume) + "/Users"));
    ASSERT_TRUE(screen.laidOutAt(screen.node(std::string(dataVolume) + "/Users")));
    const auto downloadsTile = screen.tile(std::string(dataVolume) + "/Users/ann/Downloads");
    ASSERT_TRUE(downloadsTile);
    QTest::mouseClick(view.canvas(), Qt::LeftButton, Qt::NoModifier, spot(*downloadsTile).toPoint());
    // The focus is checked without waiting, since the click sets it directly. The tiles for it
    // come later, hence the wait that follows.
    EXPECT_EQ(screen.controller().focus(), downloads);
    ASSERT_TRUE(screen.laidOutAt(downloads));
    EXPECT_EQ(screen.crumbs(), (QStringList{QString::fromUtf8("This computer\u2019s disk"), "Users", "ann", "Downloads"}));
    EXPECT_EQ(screen.shown<QLabel>("chevron").size(), 3);
    EXPECT_EQ(screen.shown<QLabel>("focusSize").at(0)->text(),
              QString::fromStdString(OrletCore::ByteFormat::string(screen.model->tree()->allocated(downloads))));
    const auto longName = screen.tile(std::string(dataVolume) + "/Users/ann/Downloads/A report with a very long name "
                                                                "that the readout has to cut somewhere in the middle "
                                                                "because it does not fit.pdf");
    ASSERT_TRUE(longName);
    screen.moveTo(*longName);
    // Inside a folder the share is taken of that folder: 900 MB of 6 + 1.5 + 0.9 = 8.4 GB is
    // 10.7%. Of the volume's 60 GB it would be 1.5%.
    EXPECT_EQ(screen.readout("readoutShare"), "10.7%") << "of the focused folder";
    settle();
    EXPECT_TRUE(Widgets::byName<ElidedLabel>(view, "readoutTitle")->isElided());
    Widgets::saveSnapshot(view, "map-drilled-in");

    QAbstractButton* root = Widgets::button(view, QString::fromUtf8("This computer\u2019s disk"));
    ASSERT_TRUE(root);
    // The button belongs to the header that this click replaces, so it must not be used
    // afterwards. The crumbs are waited for, while the focus changes at once.
    Widgets::click(root);
    EXPECT_EQ(screen.controller().focus(), 0);
    EXPECT_TRUE(waitUntil([&] { return screen.crumbs() == QStringList{QString::fromUtf8("This computer\u2019s disk")}; }));
}

// Up one level from the keyboard, as the crumbs go: Backspace and Alt+Up, wherever the focus is
// in the window; at the top they do nothing.
TEST(MapView, BackspaceAndAltUpGoUpOneLevel)
{
    MapScreen screen;
    screen.scan(dataVolume, wholeDisk());
    ASSERT_TRUE(screen.laidOutAt(0));
    screen.view->activateWindow();
    // Qt delivers window shortcuts to the active window, and activation takes effect some time
    // after it is asked for, so the keys have to wait for it.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == screen.view.get(); }));
    const std::string users = std::string(dataVolume) + "/Users";
    screen.controller().setFocus(screen.node(users + "/ann/Downloads"));
    ASSERT_TRUE(screen.laidOutAt(screen.node(users + "/ann/Downloads")));

    // The keys go to the view and not to the canvas. The path is Downloads, ann, Users, the root,
    // and the root again. Two of them can follow each other without a wait because the next step
    // starts from the focus, not from the tiles.
    QTest::keyClick(screen.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(screen.controller().focus(), screen.node(users + "/ann"));
    QTest::keyClick(screen.view.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(screen.controller().focus(), screen.node(users));
    ASSERT_TRUE(screen.laidOutAt(screen.node(users)));
    EXPECT_EQ(screen.crumbs(), (QStringList{QString::fromUtf8("This computer\u2019s disk"), "Users"}));
    QTest::keyClick(screen.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(screen.controller().focus(), 0);
    QTest::keyClick(screen.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(screen.controller().focus(), 0) << "the top stays";
}

TEST(MapView, TwoCrumbsAfterAFolderScan)
{
    MapScreen screen;
    screen.scan("/home/ann/Projects", OrletTest::makeTree("/home/ann/Projects", {{"site/index.html", 5'000'000},
                                                                                 {"site/logo.png", 2'000'000},
                                                                                 {"notes.txt", 1'000'000}}));
    ASSERT_TRUE(screen.laidOutAt(0));
    // The root's crumb is the last part of the scanned path here; the special name for the disk
    // belongs to a scan of the data volume.
    EXPECT_EQ(screen.crumbs(), QStringList{"Projects"});
    const auto site = screen.tile("/home/ann/Projects/site");
    ASSERT_TRUE(site);
    QTest::mouseClick(screen.view->canvas(), Qt::LeftButton, Qt::NoModifier, spot(*site).toPoint());
    ASSERT_TRUE(screen.laidOutAt(screen.node("/home/ann/Projects/site")));
    EXPECT_EQ(screen.crumbs(), (QStringList{"Projects", "site"}));
    const auto crumbs = screen.shown<QToolButton>("crumb");
    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0]->palette().color(QPalette::ButtonText), Theme::accent()) << "ancestors in the accent";
    EXPECT_NE(crumbs[1]->palette().color(QPalette::ButtonText), Theme::accent()) << "the focused folder in the primary colour";
}

TEST(MapView, NarrowWindowHidesTheLegendInsteadOfSqueezingIt)
{
    MapScreen screen;
    screen.scan(dataVolume, wholeDisk());
    ASSERT_TRUE(screen.laidOutAt(0));
    QWidget* legend = Widgets::byName(*screen.view, "legend");
    ASSERT_TRUE(legend);
    EXPECT_TRUE(legend->isVisible());
    // Compared with the size hint so that a legend that is visible but squeezed fails too.
    EXPECT_GE(legend->width(), legend->sizeHint().width()) << "at its full natural size";

    screen.view->resize(620, 500);
    ASSERT_TRUE(waitUntil([&] { return !legend->isVisible(); }));
    // Page 1 of the switch is the one without the legend; page 0 holds it.
    EXPECT_EQ(screen.view->legendSwitch()->currentIndex(), 1);
    EXPECT_TRUE(Widgets::label(*screen.view, "Click or Return opens a folder. Right-click or Shift+F10 for actions."));
    // The picture shows the tiles laid out for the narrow canvas, as a user sees them.
    ASSERT_TRUE(waitUntil([&] {
        // The tiles laid out at the old width would already satisfy the other conditions, so the
        // key's width is compared with the canvas's. The canvas width is cut to a whole number
        // first, as the key holds one.
        const auto& key = screen.controller().layoutKey();
        return key && key->width == static_cast<std::int64_t>(screen.controller().canvasSize().width()) &&
               !screen.job().busy() && !screen.controller().tiles().empty();
    }));
    EXPECT_LE(screen.controller().layoutKey()->width, 620);
    Widgets::saveSnapshot(*screen.view, "map-narrow");
}

TEST(MapView, EmptyStateButtonsFollowAccess)
{
    // With access the buttons work whatever the option says. Without it they are off, unless the
    // option allows scanning all the same.
    struct Case {
        std::optional<bool> access;
        bool allowWithout;
        bool enabled;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false},
                          Case{false, true, true}}) {
        MapScreen screen([&](AppEnvironment& environment) {
            // The access value is copied into the function, which the environment keeps beyond
            // this call.
            environment.core.fullDiskAccess = [access = c.access](const std::string&) { return access; };
            environment.options.allowWithoutFullDiskAccess = c.allowWithout;
        });
        QAbstractButton* whole = Widgets::button(*screen.view, "Scan Whole Disk");
        QAbstractButton* folder = Widgets::button(*screen.view, QString::fromUtf8("Scan a Folder\u2026"));
        ASSERT_TRUE(whole && folder);
        EXPECT_EQ(whole->isEnabled(), c.enabled);
        EXPECT_EQ(folder->isEnabled(), c.enabled);
        // A disabled button ignores clicks, so starting a scan is tried where the buttons are
        // enabled.
        if (c.enabled) {
            Widgets::click(whole);
            EXPECT_EQ(screen.model->scanState(), AppModel::ScanState::scanning);
            EXPECT_EQ(screen.model->scanRoot(), dataVolume);
        }
    }
}

// Saves the context menu of `tile` where the right-click was, over the tile highlighted.
void saveMenuPicture(MapScreen& screen, const TreemapTile& tile, const char* name)
{
    // The tile must come from the layout on screen, or the click lands elsewhere. A failed
    // assertion here leaves this helper but not the calling test.
    const QPoint click = spot(tile).toPoint();
    QMenu* menu = screen.view->canvas()->openContextMenu(click);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    settle();
    ASSERT_TRUE(screen.controller().hovered()) << "the tile stays highlighted while its menu is open";
    EXPECT_EQ(screen.controller().hovered()->id, tile.id);
    // The menu is a window of its own and does not appear in the view's picture, so it is grabbed
    // separately and painted in at the place of the click.
    QPixmap picture = screen.view->grab();
    {
        // The painter gets its own block because it has to finish with the pixmap before the
        // picture is saved.
        QPainter painter(&picture);
        const QPixmap menuPicture = menu->grab();
        QPoint at = screen.view->canvas()->mapTo(screen.view.get(), click);
        // Keeps the right edge of the menu inside the picture: in a picture 960 wide, a menu 300
        // wide starts at 660 at the latest. The height is not adjusted, so what reaches below the
        // picture is cut off.
        at.setX(std::min(at.x(), picture.width() - menuPicture.width())); // as a menu opens at a screen's edge
        painter.drawPixmap(at, menuPicture);
    }
    EXPECT_TRUE(picture.save(QStringLiteral(ORLET_SNAPSHOT_DIR "/%1.png").arg(name), "PNG"));
    menu->close();
}

// The menu is filled from the items as they are: a file name's "&" stays one, a blocked item
// cannot be chosen, and choosing "Move to Trash…" raises the confirmation.
TEST(MapView, ContextMenuOfABlockedItemAndTheTrashRequest)
{
    // The real scanner is needed here, since whether a file changed since the scan can be told
    // only from files that exist on disk.
    MapScreen screen([](AppEnvironment& environment) { environment.core.scan = CoreServices::live().scan; });
    const std::string root = scanFiles(screen.fake, *screen.model,
                                       {{"Tom & Jerry.mov", 60'000}, {"changed.txt", 40'000}, {"Docs/a.txt", 30'000},
                                        {"R&D/plan.txt", 20'000}});
    ASSERT_TRUE(screen.laidOutAt(0));
    // The file grows from 40,000 to 40,004 bytes after it was measured. The unnamed stream is
    // closed at the end of this statement, so the change is on disk before a menu is asked for.
    std::ofstream(root + "/changed.txt", std::ios::app) << "more";

    const auto menuAt = [&](const std::string& path) {
        // The controller's menu is for the hovered tile, so the pointer has to move there first.
        screen.moveTo(*screen.tile(path));
        QMenu menu;
        MapCanvas::fillMenu(menu, screen.controller().contextMenu());
        QStringList texts;
        // Separators are written as "-" and disabled actions are marked "(off)", so one list of
        // strings checks order, text and state together.
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : (action->isEnabled() ? "" : "(off) ") + action->text());
        return texts;
    };
    EXPECT_EQ(menuAt(root + "/changed.txt"),
              (QStringList{"Show in File Manager", "-",
                           QString::fromUtf8("(off) Move to Trash\u2026 \u2014 Changed since the scan \u2014 scan again")}));
    EXPECT_EQ(menuAt(root + "/Docs"),
              (QStringList{"Show in File Manager", QString::fromUtf8("Open \u201cDocs\u201d in the Map"), "-",
                           QString::fromUtf8("Move to Trash\u2026")}));
    // Qt reads a single "&" in an action's text as the mark of a shortcut letter and shows "&&" as
    // one "&". The action's text therefore holds the doubled form.
    EXPECT_EQ(menuAt(root + "/R&D").at(1), QString::fromUtf8("Open \u201cR&&D\u201d in the Map"))
        << "a name's \"&\" shows as itself, not as a shortcut mark";

    // The picture: the blocked item's menu where the right-click was, over its highlighted tile.
    saveMenuPicture(screen, *screen.tile(root + "/changed.txt"), "map-menu-blocked");
    // The trash item of a file whose name holds "&".
    screen.moveTo(*screen.tile(root + "/Tom & Jerry.mov"));
    QMenu trashMenu;
    MapCanvas::fillMenu(trashMenu, screen.controller().contextMenu());
    // The trash action is the last one in the menu and the reveal action the first; the lines
    // below rely on that order.
    QAction* move = trashMenu.actions().back();
    EXPECT_EQ(move->text(), QString::fromUtf8("Move to Trash\u2026"));
    // Triggering runs the action directly, so the request can be checked without waiting. It asks
    // for confirmation and names the file by its full path.
    move->trigger();
    ASSERT_TRUE(screen.model->confirmRequest());
    EXPECT_EQ(screen.model->confirmRequest()->items.at(0).url, root + "/Tom & Jerry.mov");
    trashMenu.actions().front()->trigger();
    // Exactly one reveal is expected: filling the menus and asking for the trash must not reveal
    // anything.
    EXPECT_THAT(screen.fake.desktop.log->of("reveal"), ::testing::ElementsAre(root + "/Tom & Jerry.mov"));
}

// A folder's menu on a whole-disk map, light and dark.
TEST(MapPictures, ContextMenuOfAFolder)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        // Created before the screen in each round, so the widgets are destroyed before the
        // appearance changes for the next one.
        const Widgets::Appearance picked(appearance);
        MapScreen screen;
        screen.scan(dataVolume, wholeDisk());
        ASSERT_TRUE(screen.laidOutAt(0));
        saveMenuPicture(screen, *screen.tile(std::string(dataVolume) + "/Users"),
                        appearance == Theme::Appearance::dark ? "map-menu-folder-dark" : "map-menu-folder");
    }
}

// After a rescan of the whole disk that found more than before, the folder that was open, light
// and dark; then a scan of another folder, at its root.
TEST(MapPictures, ARescanKeepsTheOpenFolder)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const Widgets::Appearance picked(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "-light";
        MapScreen screen;
        screen.scan(dataVolume, wholeDisk());
        // Kept as a path because it has to find the folder in both trees; the index is looked up
        // anew for each.
        const std::string downloads = std::string(dataVolume) + "/Users/ann/Downloads";
        screen.controller().setFocus(screen.node(downloads));
        ASSERT_TRUE(screen.laidOutAt(screen.node(downloads)));

        // The same disk with two more files, the first of them listed first: the old node
        // indices name other nodes now.
        std::vector<OrletTest::TreeEntry> entries = {{"Applications/Blender.app", 0, NodeFlags::folder | NodeFlags::package},
                                                     {"Applications/Blender.app/Contents/Blender", 2 * GB},
                                                     {"Users/ann/Downloads/debian-12-netinst.iso", 700'000'000}};
        // Built a second time, as the first tree was handed over to the model.
        const OrletCore::FileTree before = wholeDisk();
        // Starts at 1 to leave out the root. Plain folders are skipped because their files' paths
        // bring them back, while packages are kept for the sake of their flags. Paths lose the
        // volume and its slash: "/System/Volumes/Data/usr/lib/libsystem.dylib" becomes
        // "usr/lib/libsystem.dylib".
        for (std::int64_t i = 1; i < before.count(); ++i)
            if (!before.isFolder(i) || before.flags(i).contains(NodeFlags::package))
                entries.push_back({before.walkedPath(i).substr(std::string(dataVolume).size() + 1), before.allocated(i),
                                   before.flags(i)});
        screen.scan(dataVolume, OrletTest::makeTree(dataVolume, entries));
        // scan() returns after the new tree is in place, so node() answers the folder's new index
        // here. No focus was set since the rescan: the screen has to carry the open folder over by
        // itself.
        ASSERT_TRUE(screen.laidOutAt(screen.node(downloads)));
        EXPECT_EQ(screen.crumbs(), (QStringList{QString::fromUtf8("This computer\u2019s disk"), "Users", "ann", "Downloads"}));
        EXPECT_TRUE(screen.tile(downloads + "/debian-12-netinst.iso")) << "what the rescan found";
        settle();
        Widgets::saveSnapshot(*screen.view, "map-rescanned" + suffix);

        screen.scan("/home/ann/Projects", OrletTest::makeTree("/home/ann/Projects", {{"site/index.html", 5'000'000},
                                                                                     {"site/logo.png", 2'000'000},
                                                                                     {"notes.txt", 1'000'000}}));
        // The open folder does not exist under the new root, so the map starts again at the top.
        ASSERT_TRUE(screen.laidOutAt(0));
        EXPECT_EQ(screen.crumbs(), QStringList{"Projects"});
        settle();
        Widgets::saveSnapshot(*screen.view, "map-other-folder" + suffix);
    }
}

} // namespace
} // namespace VeltraneOrlet
