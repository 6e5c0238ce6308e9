// Each list screen from the keyboard alone: Tab reaches the list and marks a row, the keys move
// it and tick it, Return opens the confirmation and confirms it; a step draws the rows whole.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace VeltraneOrletTest;

// Each list screen from the keyboard: from the sidebar, Tab reaches the list and marks its first
// row; Down moves to the second; Space ticks it; Return opens the confirmation of that item and
// Return confirms it, which moves it to the Trash.
struct ListCase {
    const char* name;
    Screen screen;
    const char* list;       // the list's object name
    const char* moveButton; // the screen's move button's object name
    std::function<std::vector<std::string>(Keyboard&)> fill; // the rows' paths, in order
    // Keys before the list is reached (the Uninstall screen chooses its application first).
    std::function<void(Keyboard&)> before;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class KeyboardLists : public Keyboard, public ::testing::WithParamInterface<ListCase> {
protected:
    // The case's rows after a scan, its screen shown with the keyboard on the sidebar and the keys
    // the screen needs first pressed: `paths` takes the rows' paths, in order.
    void showScreen(std::vector<std::string>& paths)
    {
        const ListCase& c = GetParam();
        ASSERT_NO_FATAL_FAILURE(env.finishScan());
        paths = c.fill(*this);
        ASSERT_NO_FATAL_FAILURE(open(c.screen));
        window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before(*this));
        }
    }
};

TEST_P(KeyboardLists, TickAndMoveWithoutAMouse)
{
    const ListCase& c = GetParam();
    std::vector<std::string> paths;
    ASSERT_NO_FATAL_FAILURE(showScreen(paths));

    RowView* view = find(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    EXPECT_TRUE(FocusMark::shown(view));
    ASSERT_TRUE(view->currentIndex().isValid()) << "the focus marks a row";
    const QModelIndex first = view->currentIndex();
    press(Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), first.row() + 1);
    EXPECT_EQ(view->currentIndex().parent(), first.parent());

    press(Qt::Key_Space);
    auto* move = find<QPushButton>(c.moveButton);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->text(), QStringLiteral("Move 1 to Trash\u2026"));

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ConfirmTrashSheet*>(window->sheets().current()) != nullptr; }))
        << "Return opens the confirmation";
    auto* sheet = qobject_cast<ConfirmTrashSheet*>(window->sheets().current());
    ASSERT_EQ(sheet->items().size(), 1u);
    EXPECT_EQ(sheet->items()[0].url, paths[1]);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReportView*>(window->sheets().current()) != nullptr; }))
        << "Return confirms";
    const OrletCore::DeletionReport& report = qobject_cast<ReportView*>(window->sheets().current())->report();
    ASSERT_EQ(report.moved.size(), 1u) << (report.skipped.empty() ? "" : report.skipped[0].reason);
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[0]));
}

// The focus mark spans the row: a step of the current row draws the row left and the row reached
// again across the whole list, or a piece of the mark stays behind on the one and is missing on
// the other.
TEST_P(KeyboardLists, AStepDrawsTheRowsLeftAndReachedWhole)
{
    const ListCase& c = GetParam();
    std::vector<std::string> paths;
    ASSERT_NO_FATAL_FAILURE(showScreen(paths));
    RowView* view = find(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const QModelIndex left = view->currentIndex();
    ASSERT_TRUE(left.isValid());
    settle();

    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    view->viewport()->installEventFilter(&painted);
    press(Qt::Key_Down);
    const QModelIndex reached = view->currentIndex();
    ASSERT_NE(reached, left);
    ASSERT_TRUE(waitUntil([&] { return !painted.region.isEmpty(); }));
    settle();
    view->viewport()->removeEventFilter(&painted);

    for (const QModelIndex& row : {left, reached}) {
        const QRect cell = view->visualRect(row);
        const QRegion whole(0, cell.top(), view->viewport()->width(), cell.height());
        EXPECT_TRUE((whole - painted.region).isEmpty()) << "row " << row.row() << " drawn only in part";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, KeyboardLists,
    ::testing::Values(
        ListCase{"LargeOld", Screen::large, "cleanupTable", "moveButton", [](Keyboard& k) { return k.largeOld(); }, {}},
        ListCase{"TidyEmptyFolders", Screen::tidy, "emptyFoldersTable", "moveButton",
                 [](Keyboard& k) { return k.emptyFolders(); }, {}},
        ListCase{"TidyBrokenShortcuts", Screen::tidy, "brokenShortcutsTable", "moveButton",
                 [](Keyboard& k) { return k.brokenShortcuts(); },
                 [](Keyboard& k) { k.chooseBrokenShortcuts(); }},
        ListCase{"Duplicates", Screen::duplicates, "duplicateGroups", "moveButton",
                 [](Keyboard& k) { return k.duplicates(); }, {}},
        // The bundle, blocked, is the first row; the second is a leftover.
        ListCase{"Uninstall", Screen::uninstall, "planItems", "moveToTrash", [](Keyboard& k) { return k.uninstall(); },
                 [](Keyboard& k) { k.chooseTool(); }}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
