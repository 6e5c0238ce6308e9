// The keyboard's place as the window reads: Tab goes from the toolbar to the sidebar and through
// the shown screen top to bottom, each stop showing its ring, and the keyboard stays where it is
// when the window's figures are read again.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/shell/DetailHost.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// A stop by its object name, or, for a part of a control (a picker's choice), by the control's.
std::string stopName(const QWidget* stop)
{
    if (!stop->objectName().isEmpty() || stop->parentWidget() == nullptr) return stop->objectName().toStdString();
    return stop->parentWidget()->objectName().toStdString();
}

// Ticks the first row of the list `list` from the keyboard: the move button is enabled then.
void tickTheFirstRow(Keyboard& k, const char* list)
{
    ASSERT_NO_FATAL_FAILURE(k.reach(k.find(list)));
    press(Qt::Key_Space);
}

// The stops Tab (or Shift+Tab) goes through from `first` until it comes back to it, at most 40.
std::vector<QWidget*> tabRound(QWidget* first, Qt::Key key)
{
    std::vector<QWidget*> stops{first};
    for (int i = 0; i < 40; ++i) {
        press(key);
        QWidget* now = QApplication::focusWidget();
        if (now == first || now == nullptr) break;
        stops.push_back(now);
    }
    return stops;
}

// The Overview of a main window whose volume figures the test changes, where the desktop opens no
// Trash: "Open Trash" brings up the alert that says so over the window.
class OverviewFiguresReadAgain : public ::testing::Test {
public:
    ~OverviewFiguresReadAgain() override { window.reset(); }

    void open()
    {
        ASSERT_NO_FATAL_FAILURE(openMainWindow(window, *env.model, Screen::overview, true));
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    }

    // Space on "Open Trash" opens the alert; while it stands, the disk changes to `freeBytes`
    // free; Return closes it, and the window manager gives the window the keyboard back.
    void alertWhileTheDiskChanges(std::uint64_t freeBytes)
    {
        press(Qt::Key_Space);
        QWidget* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            alert = window->findChild<QDialog*>("alertBox");
            return alert != nullptr && QApplication::activeWindow() == alert;
        }));
        *free = freeBytes;
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QDialog*>("alertBox") == nullptr; }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return env.model->volume() && env.model->volume()->free == freeBytes; }))
            << "the figures are read again as the window is active again";
        settle();
    }

    QString freeFigure() const
    {
        const QWidget* hero = W::byName<QWidget>(*window, "heroFree");
        return hero ? W::byName<QWidget>(*hero, "figure")->accessibleName() : QString();
    }

    std::shared_ptr<std::atomic<std::uint64_t>> free = std::make_shared<std::atomic<std::uint64_t>>(400'000);
    std::unique_ptr<MainWindow> window;
    CleanupModel env{[this](AppEnvironment& environment) {
        environment.timing.volumeReread = 0;
        environment.core.readVolume = [free = free](const std::string&) {
            const std::uint64_t total = 1'000'000, now = *free;
            return std::optional<OrletCore::VolumeInfo>({total, now, total - now, now});
        };
        const LiveDesktop::FileManager nothing{
            .showItem = [](const QUrl&, std::function<void(bool)> answered) { answered(false); },
            .open = [](const QUrl&) { return false; },
            .alert = LiveDesktop::FileManager::live([this] { return window.get(); }).alert,
        };
        environment.desktop.openTrash = [nothing](const std::string& trash) { LiveDesktop::openTrash(nothing, trash); };
    }};
};

// The disk's figures change while the alert stands over the window: once it has closed, the
// window reads them again and shows them, and the keyboard is on "Open Trash" still, with its ring,
// each time; no scan starts.
TEST_F(OverviewFiguresReadAgain, TheKeyboardStaysOnOpenTrash)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QPointer<QPushButton> openTrash = W::byName<QPushButton>(*window, "openTrash");
    ASSERT_NE(openTrash, nullptr);
    ASSERT_TRUE(tabTo(openTrash));
    EXPECT_EQ(freeFigure(), "400 KB");
    for (const std::uint64_t freeBytes : {300'000, 250'000, 400'000}) {
        SCOPED_TRACE(freeBytes);
        ASSERT_NO_FATAL_FAILURE(alertWhileTheDiskChanges(freeBytes));
        EXPECT_EQ(freeFigure(), QString::fromStdString(OrletCore::ByteFormat::string(freeBytes)));
        ASSERT_FALSE(openTrash.isNull()) << "the figures change on the card as it stands";
        EXPECT_EQ(QApplication::focusWidget(), openTrash.data()) << "the focus is on " << nameOf(QApplication::focusWidget());
        EXPECT_TRUE(ringShown(openTrash));
        EXPECT_EQ(env.model->scanState(), AppModel::ScanState::idle);
        EXPECT_EQ(tabRound(openTrash, Qt::Key_Tab).size(), 5u)
            << "Scan, the sidebar, Open Trash and the two scan buttons, as before";
    }
}

// While a scan runs, its reports change the biggest items below "Open the Map": the keyboard stays
// on it, report after report, and on the scan's end.
TEST_F(OverviewFiguresReadAgain, TheKeyboardStaysOnOpenTheMapWhileTheScanReports)
{
    ASSERT_NO_FATAL_FAILURE(open());
    env.model->startScan(env.home());
    const auto report = [&](std::int64_t entries) {
        std::lock_guard guard(env.fake.log->lock);
        env.fake.log->scanProgress.back()(
            {entries, 1000 * static_cast<std::uint64_t>(entries), 0, 1.0,
             {{"Videos", 900 * static_cast<std::uint64_t>(entries), true}, {"notes.txt", 100, false}}});
    };
    report(1);
    const QPointer<QPushButton> openMap = W::byName<QPushButton>(*window, "openTheMap");
    ASSERT_TRUE(waitUntil([&] { return W::isShown(openMap); }));
    ASSERT_TRUE(tabTo(openMap));
    for (std::int64_t entries = 2; entries <= 5; ++entries) {
        report(entries);
        ASSERT_TRUE(waitUntil([&] { return env.model->progress() && env.model->progress()->entries == entries; }));
        settle();
        ASSERT_FALSE(openMap.isNull());
        EXPECT_EQ(QApplication::focusWidget(), openMap.data()) << "the focus is on " << nameOf(QApplication::focusWidget());
    }
    ASSERT_NO_FATAL_FAILURE(env.finishScan({{"Videos/a.mkv", 4096}}));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), openMap.data()) << "the focus is on " << nameOf(QApplication::focusWidget());
    EXPECT_TRUE(ringShown(openMap));
}

// A picture of the Overview once the alert has closed over figures that changed, light and dark:
// the ring on "Open Trash", the new figures.
TEST_F(OverviewFiguresReadAgain, PictureAfterTheAlert)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        *free = 400'000;
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_TRUE(tabTo(W::byName<QPushButton>(*window, "openTrash")));
        ASSERT_NO_FATAL_FAILURE(alertWhileTheDiskChanges(appearance == Theme::Appearance::dark ? 250'000 : 300'000));
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-overview-after-alert" + suffix).empty());
        window.reset();
        settle();
    }
}

// What Tab goes through on a screen, by the stops' object names after the toolbar's Scan and the
// sidebar.
struct ScreenCase {
    const char* name;
    Screen screen;
    std::function<void(Keyboard&)> prepare; // what the screen shows, once it is shown
    std::vector<const char*> stops;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class TabFollowsTheReadingOrder : public Keyboard, public ::testing::WithParamInterface<ScreenCase> {};

// Tab from the toolbar goes to the sidebar, then through the shown screen top to bottom, a list
// before the button that moves its ticks, and back to the toolbar; Shift+Tab goes the same way
// back. Each stop draws its ring: it looks otherwise while it holds the focus.
TEST_P(TabFollowsTheReadingOrder, FromTheToolbarThroughTheScreen)
{
    const ScreenCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld();
    duplicates();
    emptyFolders();
    uninstall();
    std::vector<std::string> moved{env.fake.home.writeFile("Old/notes.txt", "x")};
    ASSERT_NO_FATAL_FAILURE(moveToTrash(moved));
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    ASSERT_NO_FATAL_FAILURE(env.loadTidy());
    ASSERT_NO_FATAL_FAILURE(openAtTheLeastSize(Screen::overview));
    // Another screen first, so the one to go through is made after the window.
    env.model->setScreen(c.screen == Screen::map ? Screen::journal : Screen::map);
    settle();
    env.model->setScreen(c.screen);
    settle();
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    if (c.prepare) {
        ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    }
    settle(0.2);

    auto* scan = find<QToolButton>("scanMenu");
    scan->setFocus(Qt::TabFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    const std::vector<QWidget*> forth = tabRound(scan, Qt::Key_Tab);

    std::vector<std::string> names;
    for (const QWidget* stop : forth) names.push_back(stopName(stop));
    std::vector<std::string> expected{"scanMenu", "sidebar"};
    expected.insert(expected.end(), c.stops.begin(), c.stops.end());
    EXPECT_EQ(names, expected);
    for (std::size_t i = 2; i < forth.size(); ++i)
        EXPECT_TRUE(window->rootView().detail()->current()->isAncestorOf(forth[i])) << nameOf(forth[i]) << " is on the screen";

    // Each stop, with the focus and with the focus outside it (on the toolbar, or for the toolbar
    // on the sidebar).
    for (QWidget* stop : forth) {
        SCOPED_TRACE(nameOf(stop));
        stop->setFocus(Qt::TabFocusReason);
        settle(0.01);
        ASSERT_TRUE(ringShown(stop));
        const QImage focused = stop->grab().toImage();
        (stop == scan ? static_cast<QWidget*>(window->rootView().sidebar()) : scan)->setFocus(Qt::TabFocusReason);
        settle(0.01);
        EXPECT_FALSE(stop->grab().toImage() == focused) << "it draws its ring";
    }

    const std::vector<QWidget*> back = tabRound(scan, Qt::Key_Backtab);
    ASSERT_EQ(back.size(), forth.size());
    for (std::size_t i = 1; i < back.size(); ++i)
        EXPECT_EQ(back[i], forth[forth.size() - i]) << nameOf(back[i]) << " comes back in turn";
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, TabFollowsTheReadingOrder,
    ::testing::Values(
        ScreenCase{"Overview", Screen::overview, {}, {"openTrash", "openTheMap"}},
        ScreenCase{"Map", Screen::map, {}, {"crumb", "mapCanvas"}},
        ScreenCase{"LargeOld", Screen::large, [](Keyboard& k) { tickTheFirstRow(k, "cleanupTable"); },
                   {"atLeastPicker", "notUsedForPicker", "kindsMenu", "showSystemItems", "cleanupTable", "moveButton"}},
        ScreenCase{"Duplicates", Screen::duplicates, [](Keyboard& k) { tickTheFirstRow(k, "duplicateGroups"); },
                   {"atLeastPicker", "searchButton", "duplicateGroups", "moveButton"}},
        ScreenCase{"Uninstall", Screen::uninstall,
                   [](Keyboard& k) {
                       ASSERT_NO_FATAL_FAILURE(k.chooseTool());
                       ASSERT_NO_FATAL_FAILURE(tickTheFirstRow(k, "planItems"));
                       press(Qt::Key_Down);
                       press(Qt::Key_Space); // the bundle is blocked; a leftover ticks
                   },
                   {"appSearch", "appList", "planItems", "moveToTrash"}},
        ScreenCase{"Tidy", Screen::tidy, [](Keyboard& k) { tickTheFirstRow(k, "emptyFoldersTable"); },
                   {"emptyFoldersTab", "olderThanPicker", "emptyFoldersTable", "moveButton"}},
        ScreenCase{"Journal", Screen::journal, {}, {"journalExport", "journalList"}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
