// The focus mark of the sidebar and the lists, which shows while the keyboard is in use.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// The sidebar marks its chosen row while the keyboard is in use, not after a click.
TEST_F(Keyboard, TheSidebarMarksItsFocusForTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    QListWidget* sidebar = window->rootView().sidebar();
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(0)).center());
    ASSERT_TRUE(sidebar->hasFocus());
    EXPECT_FALSE(FocusMark::shown(sidebar)) << "a click gives the focus without the mark";
    press(Qt::Key_Down);
    EXPECT_TRUE(FocusMark::shown(sidebar));
    EXPECT_EQ(env.model->screen(), Screen::map);
    press(Qt::Key_End);
    EXPECT_EQ(env.model->screen(), Screen::journal);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(2)).center());
    EXPECT_FALSE(FocusMark::shown(sidebar));
    EXPECT_EQ(env.model->screen(), Screen::large);
}

// The focus the program gives a list (the page of a list that comes back once a scan has ended) is
// marked while the keyboard is in use in the window, and not after a click gave it.
TEST_F(Keyboard, TheFocusTheProgramGivesIsMarkedWhileTheKeyboardIsInUse)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld();
    ASSERT_NO_FATAL_FAILURE(open(Screen::large));
    RowView* view = find("cleanupTable");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    QWidget* sidebar = window->rootView().sidebar();
    sidebar->setFocus(Qt::MouseFocusReason);
    view->setFocus();
    EXPECT_TRUE(FocusMark::shown(view)) << "the keyboard is in use";

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    EXPECT_FALSE(FocusMark::shown(view)) << "a click";
    window->setAttribute(Qt::WA_KeyboardFocusChange, false); // a window where no key moved the focus
    sidebar->setFocus(Qt::MouseFocusReason);
    view->setFocus();
    EXPECT_FALSE(FocusMark::shown(view));
}

} // namespace
} // namespace VeltraneOrlet
