// A duplicate search started from the keyboard keeps the focus on the screen's work.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// A search started from the keyboard keeps the focus on the screen's work: Space on "Find
// Duplicates" leaves it on "Cancel", and the search's end on the groups found, or on "Search Again"
// when none were; a search cancelled from the keyboard ends the same way. Never on the sidebar.
struct SearchCase {
    const char* name;
    bool found;
    bool cancelled;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class DuplicateSearchFocus : public Keyboard, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(DuplicateSearchFocus, StaysOnTheScreensWork)
{
    const SearchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    if (c.found) duplicates();
    env.answers->holdDuplicates = true;
    ASSERT_NO_FATAL_FAILURE(open(Screen::duplicates));
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    auto* search = find<QPushButton>("searchButton");
    ASSERT_TRUE(tabTo(search));

    press(Qt::Key_Space);
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1));
    auto* cancel = find<QPushButton>("cancelButton");
    EXPECT_TRUE(cancel->hasFocus()) << "the search goes on: its Cancel has the focus";
    if (c.cancelled) {
        press(Qt::Key_Space);
        EXPECT_TRUE(cancel->hasFocus()) << "until the search has stopped";
    }
    env.duplicatesJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    settle();
    QWidget* expected = c.found ? static_cast<QWidget*>(find("duplicateGroups")) : search;
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, expected) << (focused ? focused->objectName().toStdString() : "nothing has the focus");
    if (c.found) {
        EXPECT_TRUE(FocusMark::shown(expected)) << "with its mark: the keyboard is in use";
    } else {
        EXPECT_EQ(search->text(), "Search Again");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, DuplicateSearchFocus,
                         ::testing::Values(SearchCase{"GroupsFound", true, false}, SearchCase{"NoneFound", false, false},
                                           SearchCase{"CancelledFromTheKeyboard", true, true}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
