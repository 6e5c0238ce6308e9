// Pictures of the keyboard's focus, light and dark: the focus marks of the lists and the sidebar,
// the focus rings, the sheets' focus, the windows that open over the main window and the map's
// focus frame.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// Pictures of the focus marks, light and dark: the sidebar, each kind of list, the Journal.
TEST_F(Keyboard, PicturesOfTheFocusMarks)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld("Managed by another program: remove it there");
    duplicates();
    uninstall();
    std::vector<std::string> moved;
    for (const char* name : {"Old/notes from the meeting.txt", "Old/draft.txt"}) moved.push_back(env.fake.home.writeFile(name, "x"));
    ASSERT_NO_FATAL_FAILURE(moveToTrash(moved));
    // Each list reached from the sidebar, then a key: the blocked row of Large & Old, a ticked copy,
    // a record of the Journal.
    struct Step {
        Screen screen;
        const char* list;
        Qt::Key key;
        const char* picture;
    };
    const Step steps[] = {
        {Screen::large, "cleanupTable", Qt::Key_Down, "focus-large-old"},
        {Screen::duplicates, "duplicateGroups", Qt::Key_Space, "focus-duplicates"},
        {Screen::journal, "journalList", Qt::Key_Down, "focus-journal"},
    };
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        const auto picture = [&](const std::string& name) {
            settle();
            EXPECT_FALSE(W::saveSnapshot(*window, name + suffix).empty()) << name;
        };
        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::overview));
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down); // the Map
        press(Qt::Key_Down); // Large & Old
        picture("focus-sidebar");
        find<QCheckBox>("showSystemItems")->setChecked(true);

        for (const Step& step : steps) {
            env.model->setScreen(step.screen);
            ASSERT_NO_FATAL_FAILURE(reach(find(step.list)));
            press(step.key);
            picture(step.picture);
        }

        env.model->setScreen(Screen::uninstall);
        auto* apps = find<QListView>("appList");
        ASSERT_TRUE(waitUntil([&] { return apps->model()->rowCount() > 1; }));
        ASSERT_TRUE(tabTo(apps));
        picture("focus-uninstall-apps");
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return env.model->uninstallPlan().has_value(); }));
        ASSERT_NO_FATAL_FAILURE(reach(find("planItems")));
        press(Qt::Key_Down);
        picture("focus-uninstall-plan");
        window.reset();
    }
}

// Pictures of Duplicates with copies in a protected place, light and dark, in a window of the least
// size: their rows say why and take no tick, and the copy that may go is ticked from the keyboard,
// which is then on a protected copy.
TEST_F(Keyboard, PicturesOfCopiesInAProtectedPlace)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    const auto at = [&](const std::string& relative) { return env.home() + "/" + relative; };
    env.setDuplicates(
        {onDisk(duplicateGroup(5'000'000, {at("Pictures/2019/beach.jpg"), at("Pictures/Backup/beach.jpg"),
                                           at("Music/Covers/beach.jpg")}),
                env.fake.home),
         onDisk(duplicateGroup(1'200'000, {at("Pictures/Holiday 2019 \u2013 every camera we carried, <b>day one</b> & "
                                              "two.mov"),
                                           at("Pictures/Holiday 2019 copy.mov")}),
                env.fake.home)});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::duplicates));
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        ASSERT_NO_FATAL_FAILURE(reach(find("duplicateGroups")));
        press(Qt::Key_Down);
        press(Qt::Key_Down); // the copy in Music
        press(Qt::Key_Space);
        press(Qt::Key_Up);
        settle();
        EXPECT_EQ(W::unmnemonic(find<QPushButton>("moveButton")->text()), "Move 1 to Trash\u2026");
        EXPECT_FALSE(W::saveSnapshot(*window, "duplicates-protected-copies" + suffix).empty());
        window.reset();
    }
}

// Pictures of the focus rings, light and dark, in a window of the least size: the toolbar's Scan
// and Cancel Scan, the Settings window's first switch and its next control, a choice of a screen's
// header and the search field of the applications.
TEST_F(Keyboard, PicturesOfTheFocusRings)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::overview));
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(window->scanToolbar().scanButton()));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-toolbar-scan" + suffix).empty());
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return window->scanToolbar().cancelButton()->hasFocus(); }));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-toolbar-cancel" + suffix).empty());
        ASSERT_NO_FATAL_FAILURE(endScan());

        {
            SettingsWindow settings(*env.model, window.get());
            settings.show();
            settings.activateWindow();
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
            settle();
            EXPECT_FALSE(W::saveSnapshot(settings, "focus-settings" + suffix).empty());
            press(Qt::Key_Tab);
            settle();
            EXPECT_FALSE(W::saveSnapshot(settings, "focus-settings-next" + suffix).empty());
        }
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        // A choice of a screen's header, and a search field.
        env.model->setScreen(Screen::large);
        settle();
        QWidget* choices = find<Picker>("atLeastPicker")->combo();
        ASSERT_TRUE(tabTo(choices));
        EXPECT_TRUE(ringShown(choices));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-picker" + suffix).empty());
        env.model->setScreen(Screen::uninstall);
        settle();
        auto* search = find<QLineEdit>("appSearch");
        ASSERT_TRUE(tabTo(search));
        EXPECT_TRUE(ringShown(search));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-search" + suffix).empty());
        window.reset();
    }
}

// Pictures of the keyboard's place in a window of the least size, light and dark: on the View menu's
// title once Escape has closed the menu that Alt+V opened, and on the toolbar's Scan, clicked
// before Ctrl+2 chose the Map.
TEST_F(Keyboard, PicturesOfTheMenuBarAndAScreenChosenByAKey)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::overview));
        press(Qt::Key_V, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), window->menuBar());
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-menu-bar-after-escape" + suffix).empty());
        press(Qt::Key_Escape);
        window.reset();

        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::overview));
        window->scanToolbar().scanButton()->setFocus(Qt::MouseFocusReason);
        press(Qt::Key_2, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return env.model->screen() == Screen::map; }));
        settle();
        EXPECT_TRUE(ringShown(window->scanToolbar().scanButton()));
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-after-ctrl-2" + suffix).empty());
        window.reset();
    }
}

// Pictures of the sheets' focus, light and dark, in a window of the least size: the confirmation
// as it opens (its move button has the focus), the report with the focus on each of its buttons in
// turn (Done, the default, as it opens), and the alert with the focus in its path.
TEST_F(Keyboard, PicturesOfTheSheetsFocus)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        const auto picture = [&](const std::string& name) {
            settle();
            EXPECT_FALSE(W::saveSnapshot(*window, name + suffix).empty()) << name;
        };
        largeOld(); // the files again, as they are now
        ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
        ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::large));
        window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
        ASSERT_NO_FATAL_FAILURE(reach(find("cleanupTable")));
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ConfirmTrashSheet>());
        EXPECT_TRUE(ringShown(QApplication::focusWidget())) << "the move button's ring, as the sheet opens";
        picture("focus-confirm-opens");

        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ReportView>());
        QDialog* sheet = window->sheets().current();
        {
            const OrletCore::DeletionReport& report = qobject_cast<ReportView*>(sheet)->report();
            ASSERT_EQ(report.moved.size(), 1u) << (report.skipped.empty() ? "" : report.skipped[0].reason);
        }
        const std::pair<const char*, const char*> buttons[] = {
            {"done", "focus-report-done"},
            {"openTrash", "focus-report-open-trash"},
            {"putBackAll", "focus-report-put-back-all"},
            {"export", "focus-report-export"},
        };
        for (const auto& [name, file] : buttons) {
            auto* button = sheet->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(tabTo(button)) << name;
            EXPECT_TRUE(ringShown(button)) << name;
            picture(file);
        }
        ASSERT_NO_FATAL_FAILURE(closeSheet(Qt::Key_Escape));

        const std::string path = env.home() + "/Documents/Projects/2026/Quarterly reports/"
                                              "a-very-long-file-name-that-goes-on-and-on-until-it-wraps.pdf";
        const LiveDesktop::FileManager fileManager{
            .showItem = [](const QUrl&, std::function<void(bool)> answered) { answered(false); },
            .open = [](const QUrl&) { return false; },
            .alert = LiveDesktop::FileManager::live([this] { return window.get(); }).alert,
        };
        LiveDesktop::reveal(fileManager, path);
        auto* box = window->findChild<QDialog*>("alertBox");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        auto* field = box->findChild<QTextEdit*>("alertPath");
        ASSERT_TRUE(tabTo(field));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*box, "focus-alert-path" + suffix).empty());
        box->close();
        window.reset();
    }
}

// Pictures of the windows that open over the main window, light and dark, each with the keyboard
// on its default button as it opens: the alert over the report (on its own, and over the sheet),
// an alert of a long title, the question before quitting applications, titled with the program's
// name, and the About box.
TEST_F(Keyboard, PicturesOfTheWindowsThatOpen)
{
    const W::ProgramName named;
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        const auto picture = [&](QWidget& shown, const std::string& name) {
            settle();
            EXPECT_TRUE(ringShown(QApplication::focusWidget())) << name;
            EXPECT_FALSE(W::saveSnapshot(shown, name + suffix).empty()) << name;
        };
        QDialog* sheet = reportWithAnAlertBehindOpenTrash();
        ASSERT_NE(sheet, nullptr);
        auto* openTrash = sheet->findChild<QPushButton*>("openTrash");
        ASSERT_TRUE(tabTo(openTrash));
        press(Qt::Key_Space);
        QDialog* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            alert = window->findChild<QDialog*>("alertBox");
            return alert != nullptr && QApplication::activeWindow() == alert;
        }));
        picture(*alert, "focus-alert-opens");
        picture(*sheet, "focus-alert-over-report");
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QDialog*>("alertBox") == nullptr; }));
        window->activateWindow(); // as the window manager does when the alert has gone: the sheet takes it
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        ASSERT_NO_FATAL_FAILURE(closeSheet(Qt::Key_Escape));

        const Desktop desktop = LiveDesktop::make([this] { return window.get(); });
        desktop.alert("The Report Could Not Be Written Where You Chose to Keep It",
                      "The folder is read-only. Choose another folder and export the report again.");
        ASSERT_TRUE(waitUntil([&] {
            alert = window->findChild<QDialog*>("alertBox");
            return alert != nullptr && QApplication::activeWindow() == alert;
        }));
        picture(*alert, "focus-alert-long-title");
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QDialog*>("alertBox") == nullptr; }));

        QTimer::singleShot(0, window.get(), [&] {
            QMessageBox* box = nullptr;
            EXPECT_TRUE(waitUntil([&] {
                box = window->findChild<QMessageBox*>();
                return box != nullptr && QApplication::activeWindow() == box;
            }));
            if (box != nullptr) picture(*box, "focus-question-opens");
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        desktop.confirm({"Quit Mail?", Texts::quitExplanation, Texts::quitButton, Texts::cancelButton});

        desktop.showAbout("Measure first. Change safely. Always reversible.");
        auto* about = window->findChild<QMessageBox*>("aboutBox");
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == about; }));
        picture(*about, "focus-about-opens");
        about->close();
        window.reset();
    }
}

// Pictures of the map's focus frame in a window of the least size, light and dark: on a folder
// at the top, on a file inside the folder it opened, and on that file again once the folder has
// been scanned again.
TEST(KeyboardMap, PicturesOfTheFocusFrame)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        KeyboardMap k;
        ASSERT_NO_FATAL_FAILURE(k.reachTheCanvas());
        press(Qt::Key_End);
        settle();
        EXPECT_FALSE(W::saveSnapshot(*k.window, "focus-map" + suffix).empty());
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        ASSERT_TRUE(k.laidOut("Movies"));
        press(Qt::Key_End);
        settle();
        EXPECT_FALSE(W::saveSnapshot(*k.window, "focus-map-inside" + suffix).empty());
        k.env.model->startScan(k.root);
        ASSERT_TRUE(waitUntil([&] { return k.env.model->scanState() == AppModel::ScanState::done; }));
        ASSERT_TRUE(k.laidOut("Movies"));
        settle();
        EXPECT_EQ(k.current(), k.node("Movies/trip.mov"));
        EXPECT_FALSE(W::saveSnapshot(*k.window, "focus-map-after-rescan" + suffix).empty());
    }
}

} // namespace
} // namespace VeltraneOrlet
