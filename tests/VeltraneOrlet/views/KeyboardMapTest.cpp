// The map from the keyboard alone.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"
#include "VeltraneOrlet/views/screens/map/TileSteps.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "tests/VeltraneOrlet/views/MapFixture.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// The map from the keyboard alone: Tab reaches the canvas, which marks its largest tile and names it
// in the readout; an arrow moves to the neighbour that way; Return opens a folder and marks its
// first entry; Backspace comes back, to the folder it left; Shift+F10 and the menu key open the
// current tile's menu at the tile.
TEST(KeyboardMap, TabArrowsReturnBackspaceAndTheMenu)
{
    KeyboardMap k;
    ASSERT_NO_FATAL_FAILURE(k.scan());
    ASSERT_NO_FATAL_FAILURE(k.open());
    ASSERT_TRUE(k.laidOut(""));
    MapCanvas* canvas = k.view()->canvas();
    k.window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(k.map().current(), std::nullopt) << "no current tile before the keyboard comes";
    EXPECT_TRUE(W::label(*k.view(), "Click or Return opens a folder. Right-click or Shift+F10 for actions."))
        << "the hint names the keys";
    ASSERT_TRUE(tabTo(canvas)) << "Tab reaches the canvas";
    EXPECT_TRUE(FocusMark::shown(canvas));
    const std::int64_t movies = k.node("Movies"), documents = k.node("Documents");
    EXPECT_EQ(k.current(), movies) << "the largest tile first";
    EXPECT_EQ(k.readout(), QString::fromStdString(k.root + "/Movies")) << "named as hovering names it";

    // The arrow that leads from Movies to Documents, by where Documents lies.
    const auto rectOf = [&](std::int64_t node) { return TilePaint::rect(*tileOf(k.map().tiles(), node)); };
    const QRectF from = rectOf(movies), to = rectOf(documents);
    const Qt::Key toward = to.left() >= from.right() - 0.5 ? Qt::Key_Right
                           : to.top() >= from.bottom() - 0.5 ? Qt::Key_Down
                           : to.right() <= from.left() + 0.5 ? Qt::Key_Left
                                                              : Qt::Key_Up;
    press(toward);
    EXPECT_EQ(k.current(), documents);
    EXPECT_EQ(k.readout(), QString::fromStdString(k.root + "/Documents"));
    EXPECT_EQ(k.map().current()->depth, 0) << "among the shown level's tiles, not the folder's inside";

    press(Qt::Key_Return);
    ASSERT_TRUE(k.laidOut("Documents")) << "Return opens the folder";
    EXPECT_EQ(k.current(), k.node("Documents/thesis.pdf")) << "its largest entry is current";
    press(Qt::Key_End);
    EXPECT_EQ(k.current(), k.node("Documents/notes.txt"));
    press(Qt::Key_Return);
    EXPECT_EQ(k.map().focus(), documents) << "Return on a file shows the folder that holds it, as a click does";

    press(Qt::Key_Backspace);
    ASSERT_TRUE(k.laidOut("")) << "Backspace comes back";
    EXPECT_EQ(k.current(), documents) << "to the folder it left";
    EXPECT_TRUE(canvas->hasFocus());

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Shift+F10", [] { press(Qt::Key_F10, Qt::ShiftModifier); }},
        {"menu key",
         [] {
             QContextMenuEvent request(QContextMenuEvent::Keyboard, {}, QCursor::pos());
             QApplication::sendEvent(QApplication::focusWidget(), &request);
         }},
    };
    for (const auto& [name, openMenu] : ways) {
        SCOPED_TRACE(name);
        openMenu();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        QStringList items;
        for (QAction* action : menu->actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, (QStringList{"Show in File Manager", QString::fromUtf8("Open \u201cDocuments\u201d in the Map"), "-",
                                      QString::fromUtf8("Move to Trash\u2026")}));
        // At the tile, not at the pointer (a menu that would leave the screen moves along it).
        const QRectF menuPlace(canvas->mapFromGlobal(menu->pos()), menu->size());
        EXPECT_TRUE(rectOf(documents).intersects(menuPlace));
        EXPECT_GE(menuPlace.top(), rectOf(documents).top());
        EXPECT_LT(menuPlace.top(), rectOf(documents).bottom());
        EXPECT_EQ(k.current(), documents) << "the frame stays on the tile the menu is for";
        menu->actions()[1]->trigger();
        menu->close();
        ASSERT_TRUE(k.laidOut("Documents")) << "the menu's open item";
        k.window->activateWindow(); // as the desktop does when a menu closes
        ASSERT_TRUE(waitUntil([&] { return canvas->hasFocus(); }));
        press(Qt::Key_Up, Qt::AltModifier);
        ASSERT_TRUE(k.laidOut(""));
    }
}

// A rescan from the keyboard on the map, in a folder opened from the root with the current tile
// moved on from the first: the File menu opened and closed from the keyboard first, then the
// folder chooser over the window while the scan starts, and closed before the scan ends or after
// (the window manager gives the window the keyboard back in between). Once the new tree is laid
// out, the canvas has the focus and a current tile framed: the tile at the path of the one that was
// current when the new tree has it, else the first; the readout names it and the keys go on from it.
struct RescanCase {
    const char* name;
    std::function<void(KeyboardMap&)> change; // on the disk, before the rescan
    std::string scanned;                       // the folder scanned, below the root ("": the root)
    std::string shown;                         // the folder shown after, below the scanned folder
    std::string current;                       // the current tile's path, below the scanned folder
};

void PrintTo(const RescanCase& c, std::ostream* out) { *out << c.name; }

class KeyboardMapRescans : public ::testing::TestWithParam<std::tuple<RescanCase, bool>> {};

TEST_P(KeyboardMapRescans, LeaveATileCurrentAndFramed)
{
    const auto& [c, endsWhileTheChooserIsOpen] = GetParam();
    KeyboardMap k;
    ASSERT_NO_FATAL_FAILURE(k.reachTheCanvas());
    MapCanvas* canvas = k.view()->canvas();
    ASSERT_EQ(k.current(), k.node("Movies"));
    press(Qt::Key_Return);
    ASSERT_TRUE(k.laidOut("Movies"));
    press(Qt::Key_End);
    ASSERT_EQ(k.current(), k.node("Movies/trip.mov"));

    // The File menu, from the keyboard and closed again: the focus comes back to the canvas.
    press(Qt::Key_F, Qt::AltModifier);
    QWidget* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
    QTest::keyClick(menu, Qt::Key_Escape); // the menu closes, the menu bar keeps the keyboard
    settle(0.01);
    press(Qt::Key_Escape);
    ASSERT_TRUE(canvas->hasFocus());

    if (c.change) c.change(k);
    const std::string folder = c.scanned.empty() ? k.root : k.root + "/" + c.scanned;
    const auto scanned = [&] { return k.env.model->scanState() == AppModel::ScanState::done; };
    QWidget chooser;
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    k.env.model->startScan(folder);
    if (endsWhileTheChooserIsOpen) {
        ASSERT_TRUE(waitUntil(scanned));
        settle();
    }
    chooser.close();
    k.window->activateWindow(); // as the window manager does once the chooser has gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(k.window.get()));
    ASSERT_TRUE(waitUntil(scanned));
    k.root = folder;
    ASSERT_TRUE(k.laidOut(c.shown));
    settle();

    EXPECT_TRUE(canvas->hasFocus());
    EXPECT_EQ(k.current(), k.node(c.current)) << "current: " << k.readout().toStdString();
    EXPECT_TRUE(FocusMark::shown(canvas)) << "the current tile is framed";
    EXPECT_EQ(k.readout(), QString::fromStdString(folder + "/" + c.current));
    const std::vector<OrletCore::TreemapTile> level = TileSteps::level(k.map().tiles());
    ASSERT_GE(level.size(), 2u);
    press(Qt::Key_Home);
    EXPECT_EQ(k.map().current(), level.front()) << "the keys go on from it";
    press(Qt::Key_End);
    EXPECT_EQ(k.map().current(), level.back());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, KeyboardMapRescans,
    ::testing::Combine(
        ::testing::Values(RescanCase{"TheSameFolderKept", {}, "", "Movies", "Movies/trip.mov"},
                          RescanCase{"TheFolderGone",
                                     [](KeyboardMap& k) { std::filesystem::remove_all(k.root + "/Movies"); }, "", "",
                                     "Documents"},
                          RescanCase{"AnotherFolder", {}, "Documents", "", "thesis.pdf"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<RescanCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "EndingWhileTheChooserIsOpen" : "EndingOnceTheWindowIsBack");
    });

} // namespace
} // namespace VeltraneOrlet
