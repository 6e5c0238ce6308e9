// The keyboard in the menu bar: where it stands once Escape has closed a menu opened from the
// keyboard, and how the title it is on shows.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

struct MenuCase {
    const char* name;
    std::function<void()> open; // opens a menu from the keyboard
    int title;                  // the menu's place in the bar
};

void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class EscapeOutOfAMenu : public Keyboard, public ::testing::WithParamInterface<MenuCase> {};

// Escape closes the menu and leaves the keyboard on its title in the menu bar, drawn as while its
// menu was open; Down opens that menu again. The next Escape gives the keyboard back to the control
// that had it, and no title shows any longer.
TEST_P(EscapeOutOfAMenu, LeavesTheKeyboardOnItsTitleDrawnAsOpen)
{
    const MenuCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    QWidget* before = QApplication::focusWidget();
    ASSERT_NE(before, nullptr);
    QMenuBar* bar = window->menuBar();
    QAction* title = bar->actions().at(c.title);
    const QImage closed = bar->grab().toImage();

    c.open();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == title->menu(); }));
    const QImage open = bar->grab().toImage();
    EXPECT_TRUE(open != closed) << "the open menu's title is drawn";
    QTest::keyClick(title->menu(), Qt::Key_Escape);
    settle(0.01);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar keeps the keyboard";
    EXPECT_EQ(bar->activeAction(), title);
    EXPECT_TRUE(bar->grab().toImage() == open) << "the title the keyboard is on is drawn as the open one";

    press(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == title->menu(); })) << "Down opens it again";
    QTest::keyClick(title->menu(), Qt::Key_Escape);
    settle(0.01);

    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), before) << "the keyboard is back";
    EXPECT_TRUE(bar->grab().toImage() == closed) << "no title drawn";
}

INSTANTIATE_TEST_SUITE_P(FromTheKeyboard, EscapeOutOfAMenu,
                         ::testing::Values(MenuCase{"AltV", [] { press(Qt::Key_V, Qt::AltModifier); }, 1},
                                           MenuCase{"F10", [] { press(Qt::Key_F10); }, 0}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
