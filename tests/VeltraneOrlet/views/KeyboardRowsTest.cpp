// The keys on a list's rows: they move from row to row past the groups' titles; a row that cannot
// be ticked says why; the reveal key and the row's menu.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The arrows, Home, End and the page keys move from row to row, past the groups' titles.
TEST_F(Keyboard, TheKeysMoveFromRowToRowPastTheTitles)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    std::vector<OrletCore::DuplicateGroup> groups;
    for (const char* folder : {"/Projects/one/", "/Projects/two/"})
        groups.push_back(onDisk(duplicateGroup(16, {env.home() + folder + "p1", env.home() + folder + "p2"}), env.fake.home));
    env.setDuplicates(groups);
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    ASSERT_NO_FATAL_FAILURE(open(Screen::duplicates));
    RowView* view = find("duplicateGroups");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    // Rows: 0 title, 1 and 2 copies, 3 title, 4 and 5 copies.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Down, 2}, {Qt::Key_Down, 4}, {Qt::Key_Up, 2},     {Qt::Key_End, 5},
        {Qt::Key_Home, 1}, {Qt::Key_PageDown, 5}, {Qt::Key_PageUp, 1}, {Qt::Key_Up, 1},
    };
    EXPECT_EQ(view->currentIndex().row(), 1);
    for (const auto& [key, row] : steps) {
        press(key);
        EXPECT_EQ(view->currentIndex().row(), row) << QKeySequence(key).toString().toStdString();
    }
}

// The tooltip shown now, as plain text; empty when none shows.
QString shownTip()
{
    return QToolTip::isVisible() ? W::shownInTooltip(QToolTip::text()) : QString();
}

// A row that cannot be ticked keeps its tick and says why, as its tick does under the pointer:
// a blocked item, and the last copy of a group that stays.
TEST_F(Keyboard, BlockedAndLockedRowsSayWhyInsteadOfTicking)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    uninstall();
    ASSERT_NO_FATAL_FAILURE(open(Screen::uninstall));
    ASSERT_NO_FATAL_FAILURE(chooseTool(Qt::Key_Return));
    RowView* plan = find("planItems");
    ASSERT_NO_FATAL_FAILURE(reach(plan));
    const QModelIndex bundle = plan->currentIndex();
    ASSERT_EQ(bundle.data(), "Tool.app (the app)");
    EXPECT_EQ(bundle.data(Qt::AccessibleDescriptionRole).toString(), "Needs an administrator\n" + RowView::revealHint());
    press(Qt::Key_Space);
    EXPECT_EQ(bundle.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(find<QPushButton>("moveToTrash")->text(), QStringLiteral("Move 0 to Trash\u2026"));
    EXPECT_THAT(shownTip().toStdString(), HasSubstr("Needs an administrator"));
    QToolTip::hideText();

    ASSERT_NO_FATAL_FAILURE(duplicates());
    env.model->setScreen(Screen::duplicates);
    settle();
    RowView* copies = find("duplicateGroups");
    ASSERT_NO_FATAL_FAILURE(reach(copies));
    ASSERT_EQ(copies->currentIndex().row(), 1) << "the first copy, not the group's title";
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    const QModelIndex last = copies->currentIndex();
    EXPECT_EQ(last.data(Qt::AccessibleDescriptionRole).toString(),
              "One copy always stays\n" + RowView::revealHint());
    press(Qt::Key_Space);
    EXPECT_EQ(last.data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "one copy always stays";
    EXPECT_EQ(find<QPushButton>("moveButton")->text(), QStringLiteral("Move 1 to Trash\u2026"));
    EXPECT_EQ(shownTip(), "One copy always stays");
    QToolTip::hideText();
}

// Ctrl+Return shows the current row's item in the file manager, and says so in its tooltips; the
// menu key and Shift+F10 open the row's actions under it.
TEST_F(Keyboard, TheRevealKeyAndTheRowsMenu)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    const std::vector<std::string> paths = largeOld();
    ASSERT_NO_FATAL_FAILURE(open(Screen::large));
    RowView* view = find("cleanupTable");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const QModelIndex location = view->currentIndex().siblingAtColumn(LargeOldModel::location);
    EXPECT_THAT(location.data(Qt::ToolTipRole).toString().toStdString(), HasSubstr("Show in File Manager (Ctrl+Return)"));

    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(paths[0]));

    // The desktop turns the menu key into a request for a context menu of the focused widget;
    // Shift+F10 the list takes itself.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"menu key",
         [] {
             QContextMenuEvent request(QContextMenuEvent::Keyboard, {}, QCursor::pos());
             QApplication::sendEvent(QApplication::focusWidget(), &request);
         }},
        {"Shift+F10", [] { press(Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        press(Qt::Key_Down);
        open();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        })) << "the row's menu opens";
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
        EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence("Ctrl+Return"));
        // Under the row, not at the pointer.
        EXPECT_TRUE(view->viewport()->rect().contains(view->viewport()->mapFromGlobal(menu->pos())));
        menu->actions()[0]->trigger();
        menu->close();
        window->activateWindow(); // as the desktop does when a menu closes
        ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); }));
    }
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(paths[0], paths[1], paths[2]));
}

} // namespace
} // namespace VeltraneOrlet
