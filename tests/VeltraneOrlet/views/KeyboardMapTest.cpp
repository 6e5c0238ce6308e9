// The map from the keyboard alone.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "tests/VeltraneOrlet/views/MapFixture.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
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

} // namespace
} // namespace VeltraneOrlet
