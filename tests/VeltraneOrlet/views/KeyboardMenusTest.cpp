// The keyboard in the menu bar and the View menu's keys: where the keyboard stands once Escape has
// closed a menu opened from the keyboard, how the title it is on shows, and the focus shown on a
// screen chosen by a key.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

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

// Whether `widget` shows that it holds the focus: a list its mark, any other control its ring.
bool showsTheFocus(const QWidget* widget)
{
    if (qobject_cast<const QAbstractItemView*>(widget) != nullptr) return FocusMark::shown(widget);
    return ringShown(widget);
}

struct SwitchCase {
    const char* name;
    std::function<void(Keyboard&)> before; // what the user did first
    std::function<void()> keys;            // the keys that choose the screen
    Screen shown;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

// A choice of Large & Old's header, given the focus by a click.
void clickTheChoice(Keyboard& k)
{
    k.env.model->setScreen(Screen::large);
    settle();
    k.find<Picker>("atLeastPicker")->combo()->setFocus(Qt::MouseFocusReason);
}

class AScreenChosenByAKey : public Keyboard, public ::testing::WithParamInterface<SwitchCase> {};

// A screen chosen by a key shows the focus on the control that holds it then, as after Tab: from
// the start, on a button clicked before, on the new screen's control where a clicked one went with
// the old screen, and through the View menu.
TEST_P(AScreenChosenByAKey, ShowsTheFocus)
{
    const SwitchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
    }
    c.keys();
    ASSERT_TRUE(waitUntil([&] { return env.model->screen() == c.shown; }));
    settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(window->isAncestorOf(focus)) << "on the main window";
    EXPECT_TRUE(showsTheFocus(focus)) << focus->metaObject()->className() << " " << focus->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    FromTheKeyboard, AScreenChosenByAKey,
    ::testing::Values(
        SwitchCase{"Ctrl2AtStart", nullptr, [] { press(Qt::Key_2, Qt::ControlModifier); }, Screen::map},
        SwitchCase{"Ctrl2OnAClickedButton",
                   [](Keyboard& k) { k.window->scanToolbar().scanButton()->setFocus(Qt::MouseFocusReason); },
                   [] { press(Qt::Key_2, Qt::ControlModifier); }, Screen::map},
        SwitchCase{"Ctrl4FromAClickedChoiceThatGoes", clickTheChoice, [] { press(Qt::Key_4, Qt::ControlModifier); },
                   Screen::duplicates},
        SwitchCase{"TheViewMenusLetter", clickTheChoice,
                   [] {
                       press(Qt::Key_V, Qt::AltModifier);
                       ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
                       QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D);
                   },
                   Screen::duplicates}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
