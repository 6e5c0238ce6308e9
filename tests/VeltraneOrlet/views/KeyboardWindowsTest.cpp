// The windows that open over the main window take the keyboard: each sheet, the alert over a sheet
// and the question, under a window manager that gives the keyboard back to the main window as
// well as under one that gives it to what opened; the alerts and questions, wide enough for their
// titles and their texts.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// What a window manager does once a window of ours has mapped: it gives the keyboard to `window`
// (the window that had it, or the one a closed window belonged to).
void windowManagerActivates(QWidget* window)
{
    window->activateWindow();
    settle();
}

// Whether `dialog` holds the keyboard: it is the active window, and its focus is on `focus`, shown
// as the keyboard shows it.
::testing::AssertionResult holdsTheKeyboard(const QWidget* dialog, const QWidget* focus)
{
    if (QApplication::activeWindow() != dialog)
        return ::testing::AssertionFailure() << "the active window is " << nameOf(QApplication::activeWindow());
    if (QApplication::focusWidget() != focus)
        return ::testing::AssertionFailure() << "the focus is on " << nameOf(QApplication::focusWidget());
    if (!ringShown(focus)) return ::testing::AssertionFailure() << "the focus is not shown on " << nameOf(focus);
    return ::testing::AssertionSuccess();
}

// Each sheet opens with the keyboard on its control, and keeps it when the window manager gives
// the keyboard back to the main window after the sheet has mapped.
struct SheetCase {
    const char* name;
    std::function<void(Keyboard&)> open; // brings the sheet up, the keyboard on the Large & Old list
    const char* kind;
    const char* focus; // the button that has the focus, by its object name
};

void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.name; }

class SheetsTakeTheKeyboard : public Keyboard, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetsTakeTheKeyboard, AsTheyOpen)
{
    const SheetCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld();
    ASSERT_NO_FATAL_FAILURE(open(Screen::large));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    ASSERT_NO_FATAL_FAILURE(reach(find("cleanupTable")));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    ASSERT_TRUE(waitUntil([&] { return window->sheets().currentKind() == std::string(c.kind); }));
    QDialog* sheet = window->sheets().current();
    const QWidget* focus = sheet->findChild<QPushButton*>(c.focus);
    ASSERT_NE(focus, nullptr) << c.focus;
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    EXPECT_TRUE(holdsTheKeyboard(sheet, focus)) << "as it opens";
    windowManagerActivates(window.get());
    EXPECT_TRUE(holdsTheKeyboard(sheet, focus)) << "the main window was given the keyboard";
}

INSTANTIATE_TEST_SUITE_P(
    EverySheet, SheetsTakeTheKeyboard,
    ::testing::Values(SheetCase{"Confirmation", [](Keyboard&) {
                                    press(Qt::Key_Space);
                                    press(Qt::Key_Return);
                                },
                                "confirmTrash", "move"},
                      SheetCase{"Report",
                                [](Keyboard& k) {
                                    press(Qt::Key_Space);
                                    ASSERT_NO_FATAL_FAILURE(k.moveTheTicks());
                                },
                                "deletionReport", "done"},
                      SheetCase{"Onboarding",
                                [](Keyboard& k) {
                                    k.env.fake.desktop.log->opensURLs = true; // a desktop with the pane
                                    *k.env.fake.access = false;
                                    k.env.model->refreshFullDiskAccess();
                                },
                                "onboarding", "openSettings"}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// An alert over a sheet, where nothing opens the Trash after Space on the report's "Open Trash": it
// stands over the sheet with the keyboard on its OK button, and keeps it when the window manager
// gives the main window the keyboard; once Return has closed it, the sheet has the keyboard again
// on "Open Trash", also where the window manager gives it to the main window. Each time it opens.
TEST_F(Keyboard, AnAlertOverASheetTakesTheKeyboardAndGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    QDialog* sheet = reportWithAnAlertBehindOpenTrash();
    ASSERT_NE(sheet, nullptr);
    auto* openTrash = sheet->findChild<QPushButton*>("openTrash");

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(tabTo(openTrash));
        press(Qt::Key_Space);
        QDialog* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = window->findChild<QDialog*>("alertBox")) != nullptr; }));
        EXPECT_EQ(alert->parentWidget(), sheet) << "over the sheet";
        const QWidget* ok = alert->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == alert; }));
        EXPECT_TRUE(holdsTheKeyboard(alert, ok)) << "as it opens";
        windowManagerActivates(window.get());
        EXPECT_TRUE(holdsTheKeyboard(alert, ok)) << "the main window was given the keyboard";

        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QDialog*>("alertBox") == nullptr; })) << "Return closes it";
        windowManagerActivates(window.get());
        EXPECT_TRUE(holdsTheKeyboard(sheet, openTrash)) << "the main window was given the keyboard";
    }
}

// The question before quitting applications takes the keyboard on its confirm button, and keeps it
// when the window manager gives the main window the keyboard.
TEST_F(Keyboard, TheQuestionTakesTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    const Desktop desktop = LiveDesktop::make([this] { return window.get(); });
    bool asked = false;
    QTimer::singleShot(0, window.get(), [&] {
        QMessageBox* box = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (box = window->findChild<QMessageBox*>()) != nullptr && box->isVisible(); }));
        if (box != nullptr) {
            asked = true;
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; }));
            EXPECT_TRUE(holdsTheKeyboard(box, box->defaultButton())) << "as it opens";
            windowManagerActivates(window.get());
            EXPECT_TRUE(holdsTheKeyboard(box, box->defaultButton())) << "the main window was given the keyboard";
            EXPECT_EQ(Widgets::unmnemonic(box->defaultButton()->text()), "Quit Mail");
        }
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close(); // answered: no
    });
    EXPECT_FALSE(desktop.confirm({"Quit Mail?", "It is running.", "Quit Mail", "Cancel"}));
    EXPECT_TRUE(asked);
}

// The alerts and questions, each opening with the keyboard on its default button, as wide as its
// title needs beside a title bar's menu and buttons in a bold title font, so that the title bar
// shows it whole, and with its text on lines of a readable width, or of one line when shorter.
struct BoxCase {
    const char* name;
    std::function<void(const Desktop&)> open;
    const char* title; // as the title bar shows it
    const char* text;  // the text under the box's first line
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class BoxesShowTheirTitlesWhole : public Keyboard, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxesShowTheirTitlesWhole, AndWrapTheirTextsReadably)
{
    const BoxCase& c = GetParam();
    const Widgets::ProgramName named;
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    const Desktop desktop = LiveDesktop::make([this] { return window.get(); });
    bool seen = false;
    QTimer::singleShot(0, window.get(), [&] {
        QWidget* box = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (box = QApplication::activeWindow()) != window.get() && box != nullptr; }));
        if (box == nullptr || box == window.get()) return;
        seen = true;
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        const auto byDefault =
            std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); });
        EXPECT_TRUE(byDefault != buttons.end()) << "a default button";
        if (byDefault != buttons.end()) {
            EXPECT_TRUE(holdsTheKeyboard(box, *byDefault));
        }
        QFont titleBar = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleBar.setBold(true);
        // A window menu and three buttons of 24 points or so.
        EXPECT_GE(box->width(), QFontMetrics(titleBar).horizontalAdvance(QString::fromUtf8(c.title)) + 4 * 24);
        const QWidget* text = Widgets::label(*box, QString::fromUtf8(c.text));
        EXPECT_NE(text, nullptr);
        if (text != nullptr) {
            const int oneLine = text->fontMetrics().horizontalAdvance(QString::fromUtf8(c.text));
            EXPECT_GE(text->contentsRect().width(), std::min(oneLine, 400)) << "lines of some sixty characters";
        }
        box->close();
    });
    c.open(desktop);
    EXPECT_TRUE(waitUntil([&] { return seen; }));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, BoxesShowTheirTitlesWhole,
    ::testing::Values(
        BoxCase{"About", [](const Desktop& d) { d.showAbout("Measure first. Change safely. Always reversible."); },
                "About Veltrane Pellum", "Measure first. Change safely. Always reversible."},
        BoxCase{"QuitQuestion",
                [](const Desktop& d) {
                    d.confirm({"Quit Mail?", Texts::quitExplanation, Texts::quitButton, Texts::cancelButton});
                },
                Texts::appName, Texts::quitExplanation},
        BoxCase{"AlertOfALongTitle",
                [](const Desktop& d) {
                    d.alert("The Report Could Not Be Written Where You Chose to Keep It", "The folder is read-only.");
                },
                "The Report Could Not Be Written Where You Chose to Keep It", "The folder is read-only."}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
