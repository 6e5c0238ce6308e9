// The toolbar's Scan and Cancel Scan hand the focus to each other; Escape cancels the scan.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"

#include <QAction>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// The toolbar's two buttons take each other's place and the focus, whichever screen shows: Space on
// "Scan" leaves it on "Cancel Scan", and the scan's end on "Scan". Escape in the window cancels the
// running scan, as does the File menu's "Cancel Scan", which only a running scan enables.
struct HandOverCase {
    const char* name;
    Screen screen;
    bool scanned; // a tree is there before the scan (the screen shows it, and goes back to waiting)
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class ToolbarHandOver : public Keyboard, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(ToolbarHandOver, TheToolbarsButtonsHandTheFocusOnAndEscapeCancelsTheScan)
{
    const HandOverCase& c = GetParam();
    if (c.scanned) {
        ASSERT_NO_FATAL_FAILURE(env.finishScan());
    }
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    ScanToolbar& toolbar = window->scanToolbar();
    QAction* cancelItem = W::action(*window, "Cancel Scan");
    ASSERT_NE(cancelItem, nullptr);
    EXPECT_FALSE(cancelItem->isEnabled());
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(toolbar.scanButton()));

    const std::size_t before = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCompletions.size();
    }();
    const auto scans = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCompletions.size() - before;
    };
    const auto cancelled = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCancellations.back()->isCancelled();
    };

    press(Qt::Key_Space);
    ASSERT_EQ(scans(), 1u);
    ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
    settle();
    EXPECT_FALSE(W::isShown(toolbar.scanButton()));
    EXPECT_TRUE(toolbar.cancelButton()->hasFocus()) << "the scan goes on, its Cancel Scan has the focus";
    EXPECT_TRUE(cancelItem->isEnabled());
    ASSERT_NO_FATAL_FAILURE(endScan());
    EXPECT_TRUE(toolbar.scanButton()->hasFocus()) << "the scan has ended: Scan again";
    EXPECT_FALSE(cancelItem->isEnabled());

    // Space on Cancel Scan cancels, and the end of the scan cancelled gives Scan the focus, which
    // Space presses again; and so on.
    for (std::size_t round = 0; round < 2; ++round) {
        press(Qt::Key_Space);
        ASSERT_EQ(scans(), 2 + round) << "Space on Scan scans again";
        ASSERT_TRUE(toolbar.cancelButton()->hasFocus());
        press(Qt::Key_Space);
        EXPECT_TRUE(cancelled());
        ASSERT_NO_FATAL_FAILURE(endScan());
        EXPECT_TRUE(toolbar.scanButton()->hasFocus());
    }

    // Escape wherever the focus is in the window: here on the sidebar.
    press(Qt::Key_Space);
    ASSERT_EQ(scans(), 4u);
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(cancelled());
    press(Qt::Key_Escape);
    EXPECT_TRUE(cancelled()) << "Escape cancels the running scan";
    ASSERT_NO_FATAL_FAILURE(endScan());

    // The menu's item does the same.
    env.model->startScan(env.home());
    ASSERT_EQ(scans(), 5u);
    cancelItem->trigger();
    EXPECT_TRUE(cancelled());
    ASSERT_NO_FATAL_FAILURE(endScan());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ToolbarHandOver,
                         ::testing::Values(HandOverCase{"Overview", Screen::overview, false},
                                           HandOverCase{"MapBeforeAnyScan", Screen::map, false},
                                           HandOverCase{"Map", Screen::map, true},
                                           HandOverCase{"LargeOld", Screen::large, true},
                                           HandOverCase{"Duplicates", Screen::duplicates, true},
                                           HandOverCase{"Uninstall", Screen::uninstall, true},
                                           HandOverCase{"Tidy", Screen::tidy, true},
                                           HandOverCase{"Journal", Screen::journal, true}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
