// The Settings window from the keyboard: it opens with its focus shown.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/settings/SettingsView.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"

#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// The Settings window opens with its focus shown on its first switch, so a Tab and a Space there are
// no surprise; Tab moves the ring to the next control that can take it.
TEST_F(Keyboard, TheSettingsWindowOpensWithItsFocusShown)
{
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    SettingsWindow settings(*env.model, window.get());
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
    auto* form = settings.findChild<SettingsView*>();
    ASSERT_NE(form, nullptr);
    QCheckBox* alert = form->alertSwitch();
    EXPECT_TRUE(alert->hasFocus()) << "the first switch";
    EXPECT_TRUE(ringShown(alert)) << "shown as having the focus, though no key was pressed yet";
    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, alert);
    EXPECT_EQ(next, form->loginSwitch()) << "the threshold is off with the alert";
    EXPECT_TRUE(ringShown(next));
    EXPECT_FALSE(qobject_cast<QCheckBox*>(next)->isChecked()) << "nothing was switched";

    // Opened again, the focus is on the first control again, and shown.
    settings.close();
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
    EXPECT_TRUE(alert->hasFocus());
    EXPECT_TRUE(ringShown(alert));
}

} // namespace
} // namespace VeltraneOrlet
