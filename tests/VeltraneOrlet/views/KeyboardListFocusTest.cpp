// Every list of the screens lets the keyboard go on: Tab and Shift+Tab leave it, Escape cancels a
// running scan.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/shell/RootView.hpp"

#include <QApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// Every list of the screens lets the keyboard go on: Tab leaves it forward and Shift+Tab back, and
// Escape in a list that stays while a scan runs cancels the scan, as it does anywhere in the window;
// none of it makes Qt complain (as it does of a delegate that takes its view for an editor).
struct ListFocusCase {
    const char* name;
    Screen screen;
    const char* list; // the list's object name
    std::function<void(Keyboard&)> fill;
    // Keys before the list is reached.
    std::function<void(Keyboard&)> before;
    // Whether the list stays while a scan runs (the lists built from the tree go with it).
    bool staysWhileScanning;
};

void PrintTo(const ListFocusCase& c, std::ostream* out) { *out << c.name; }

class KeyboardListFocus : public Keyboard, public ::testing::WithParamInterface<ListFocusCase> {};

TEST_P(KeyboardListFocus, TabLeavesTheListBothWaysAndEscapeCancelsTheScan)
{
    const ListFocusCase& c = GetParam();
    const W::FailOnWarnings warnings;
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    ASSERT_NO_FATAL_FAILURE(c.fill(*this));
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
    }
    auto* view = find<QAbstractItemView>(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    press(Qt::Key_Down);

    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, view) << "Tab leaves the list";
    EXPECT_NE(next, nullptr);
    press(Qt::Key_Backtab);
    EXPECT_TRUE(view->hasFocus()) << "Shift+Tab comes back";
    press(Qt::Key_Backtab);
    EXPECT_FALSE(view->hasFocus()) << "Shift+Tab leaves the list";
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    press(Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus()) << "Tab comes back";

    if (!c.staysWhileScanning) return;
    env.model->startScan(env.home());
    settle();
    ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
    ASSERT_TRUE(view->hasFocus()) << "the list stays while the scan runs";
    press(Qt::Key_Escape);
    {
        std::lock_guard guard(env.fake.log->lock);
        EXPECT_TRUE(env.fake.log->scanCancellations.back()->isCancelled()) << "Escape in the list cancels the scan";
    }
    ASSERT_NO_FATAL_FAILURE(endScan());
}

INSTANTIATE_TEST_SUITE_P(
    EveryList, KeyboardListFocus,
    ::testing::Values(
        ListFocusCase{"LargeOld", Screen::large, "cleanupTable", [](Keyboard& k) { k.largeOld(); }, {}, false},
        ListFocusCase{"TidyEmptyFolders", Screen::tidy, "emptyFoldersTable", [](Keyboard& k) { k.emptyFolders(); }, {},
                      false},
        ListFocusCase{"TidyBrokenShortcuts", Screen::tidy, "brokenShortcutsTable",
                      [](Keyboard& k) { k.brokenShortcuts(); }, [](Keyboard& k) { k.chooseBrokenShortcuts(); }, false},
        ListFocusCase{"Duplicates", Screen::duplicates, "duplicateGroups", [](Keyboard& k) { k.duplicates(); }, {},
                      false},
        ListFocusCase{"UninstallApps", Screen::uninstall, "appList", [](Keyboard& k) { k.uninstall(); }, {}, true},
        ListFocusCase{"UninstallPlan", Screen::uninstall, "planItems", [](Keyboard& k) { k.uninstall(); },
                      [](Keyboard& k) { k.chooseTool(); }, true},
        ListFocusCase{"Journal", Screen::journal, "journalList",
                      [](Keyboard& k) {
                          const std::string path = k.env.fake.home.writeFile("Old/a.txt", "x");
                          ASSERT_NO_FATAL_FAILURE(k.moveToTrash({path}));
                      },
                      {}, true}),
    [](const ::testing::TestParamInfo<ListFocusCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
