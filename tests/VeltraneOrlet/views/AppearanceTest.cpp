// The windows' appearance: forced by the switch, or else the desktop's, read at start and
// followed while the program runs; the open windows, their sheet and Settings take a change at
// once. The test against the live portal reader runs only on the tests' private session bus
// (CTest runs it under dbus-run-session with ORLET_PRIVATE_BUS set).

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/AppearanceFollower.hpp"
#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/FakePortal.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/MapFixture.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {
using namespace VeltraneOrlet;
using Theme::Appearance;
using VeltraneOrletTest::settle;
using VeltraneOrletTest::waitUntil;
namespace W = VeltraneOrletTest::Widgets;

// A desktop that answers when the test says so.
struct HeldDesktop {
    struct State {
        int reads = 0;
        int watches = 0;
        std::optional<ColorScheme> answerAtOnce;
        DesktopAppearance::Answer answer;  // the read waiting for its answer
        DesktopAppearance::Answer changed; // the watch
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    DesktopAppearance make() const
    {
        return {[state = state](DesktopAppearance::Answer answer) {
                    ++state->reads;
                    if (state->answerAtOnce)
                        answer(*state->answerAtOnce);
                    else
                        state->answer = std::move(answer);
                },
                [state = state](QObject*, DesktopAppearance::Answer changed) {
                    ++state->watches;
                    state->changed = std::move(changed);
                }};
    }
};

TEST(AppearanceFollower, TheSwitchForcesTheAppearanceAndTheDesktopIsNotAsked)
{
    struct Case {
        std::vector<std::string> arguments;
        Appearance before;
        Appearance after;
    };
    for (const Case& c : {Case{{"app", "--appearance", "dark"}, Appearance::light, Appearance::dark},
                          Case{{"app", "--appearance", "light"}, Appearance::dark, Appearance::light},
                          Case{{"app", "--appearance", "Dark"}, Appearance::dark, Appearance::light}}) {
        W::Appearance picked(c.before);
        HeldDesktop desktop;
        desktop.state->answerAtOnce = c.after == Appearance::dark ? ColorScheme::preferLight : ColorScheme::preferDark;
        AppearanceFollower follower(desktop.make());
        int ready = 0;
        follower.start(c.arguments, [&ready] { ++ready; });
        EXPECT_EQ(ready, 1) << "at once";
        EXPECT_EQ(Theme::appearance(), c.after);
        EXPECT_EQ(desktop.state->reads + desktop.state->watches, 0);
    }
}

TEST(AppearanceFollower, TheFirstWindowWaitsBrieflyForTheDesktopWhichIsFollowedFromThenOn)
{
    W::Appearance picked(Appearance::light);
    HeldDesktop slow;
    AppearanceFollower follower(slow.make(), std::chrono::milliseconds(20));
    int ready = 0;
    // The switch without a value leaves the appearance to the desktop.
    follower.start({"app", "--appearance"}, [&ready] { ++ready; });
    EXPECT_EQ(slow.state->reads, 1);
    EXPECT_EQ(slow.state->watches, 1);
    EXPECT_EQ(ready, 0) << "waiting for the answer";
    ASSERT_TRUE(waitUntil([&] { return ready == 1; })) << "the wait ends without it";
    EXPECT_EQ(Theme::appearance(), Appearance::light);

    // The late answer, and every announcement after it, switch the shown windows.
    slow.state->answer(ColorScheme::preferDark);
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
    slow.state->changed(ColorScheme::preferLight);
    EXPECT_EQ(Theme::appearance(), Appearance::light);
    slow.state->changed(ColorScheme::preferDark);
    slow.state->changed(ColorScheme::noPreference);
    EXPECT_EQ(Theme::appearance(), Appearance::light);
    settle(0.05);
    EXPECT_EQ(ready, 1) << "only once";

    // A desktop that answers at once does not keep the first window waiting.
    HeldDesktop quick;
    quick.state->answerAtOnce = ColorScheme::preferDark;
    AppearanceFollower immediate(quick.make(), std::chrono::hours(1));
    immediate.start({"app"}, [&ready] { ++ready; });
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
}

// A session that stopped when the Trash held something else than the item it moved.
OrletCore::DeletionReport stoppedAtAMismatch()
{
    OrletCore::DeletionReport report;
    report.sessionID = "6F1C2B3A-0000-4000-8000-000000000046";
    report.finishedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    report.moved = {{"holiday.mov", "/System/Volumes/Data/Users/ann/Movies/holiday.mov", 6'200'000'000, std::nullopt}};
    report.skipped = {{"blob", "/System/Volumes/Data/Library/Caches/com.example/blob", "Changed since the scan — scan again"}};
    report.stoppedForMismatch = true;
    return report;
}

// The windows over a model of fakes that has scanned the whole disk, not shown yet; with `report`,
// a deletion report waits to be shown over the main window.
struct Windows {
    VeltraneOrletTest::MapModel disk;
    std::unique_ptr<VeltraneOrletApp> app;

    explicit Windows(bool report = false)
    {
        disk.scan(VeltraneOrletTest::dataVolume,
                  OrletTest::makeTree(VeltraneOrletTest::dataVolume, {{"Users/ann/Movies/holiday.mov", 6'200'000'000},
                                                                       {"Library/Caches/com.example/blob", 2'400'000'000},
                                                                       {"Users/ann/Documents/thesis.pdf", 900'000'000}}));
        if (report) disk.model->setLastReport(stoppedAtAMismatch());
        app = std::make_unique<VeltraneOrletApp>(*disk.model, VeltraneOrletApp::Options{false, [] {}});
    }
    ~Windows() { app.reset(); }
    MainWindow& main() { return app->mainWindow(); }
};

// The main window with its sheet over it, and Settings.
struct Pictures {
    QImage main;
    QImage settings;
};

// The windows on `screen`, made in the appearance `made` and, when `switched` says so, switched
// to it while they are shown.
Pictures picturesOf(Screen screen, Appearance made, std::optional<Appearance> switched)
{
    W::Appearance picked(made);
    Windows windows(true);
    windows.disk.model->setScreen(screen);
    windows.app->showMainWindow();
    windows.app->showSettings();
    settle(0.1);
    EXPECT_NE(windows.main().sheets().current(), nullptr) << "the report is up";
    // The map lays its tiles out in the background, which a busy machine may not have done yet.
    if (auto* map = windows.main().findChild<MapView*>(); map != nullptr && screen == Screen::map) {
        EXPECT_TRUE(waitUntil([&] { return !map->controller().tiles().empty(); })) << "the map's tiles are laid out";
    }
    if (switched) {
        Theme::apply(*switched);
        settle(0.05);
    }
    return {WindowSnapshot::render(windows.main()).value_or(QImage()),
            WindowSnapshot::render(windows.app->settingsWindow()).value_or(QImage())};
}

// Saves a picture under the snapshots' folder for looking at; answers its path.
std::string saved(const QImage& picture, const std::string& name)
{
    QDir().mkpath(QStringLiteral(ORLET_SNAPSHOT_DIR));
    const std::string path = std::string(ORLET_SNAPSHOT_DIR) + "/" + name + ".png";
    picture.save(QString::fromStdString(path), "PNG");
    return path;
}

// Whatever a window was handed when it was made (a style sheet, a tinted symbol, a tone, a colour
// of its palette) follows a change: every screen switched while it is shown, with a sheet over it,
// and Settings look exactly as when they are made in the new appearance.
TEST(Appearance, EveryScreenSwitchedWhileShownLooksAsOneMadeInThatAppearance)
{
    for (const Screen screen : allScreens) {
        for (const Appearance to : {Appearance::dark, Appearance::light}) {
            const Appearance from = to == Appearance::dark ? Appearance::light : Appearance::dark;
            const std::string name = "appearance-" + std::string(rawValue(screen)) +
                                     (to == Appearance::dark ? "-switched-dark" : "-switched-light");
            const Pictures switched = picturesOf(screen, from, to);
            const Pictures made = picturesOf(screen, to, std::nullopt);
            ASSERT_FALSE(switched.main.isNull() || switched.settings.isNull()) << name;
            const std::string shown = saved(switched.main, name);
            EXPECT_TRUE(switched.main == made.main) << shown << " differs from " << saved(made.main, name + "-made");
            EXPECT_TRUE(switched.settings == made.settings)
                << saved(switched.settings, name + "-settings") << " differs from "
                << saved(made.settings, name + "-settings-made");
        }
    }
}

// The window's page right of the overview's cards, and the sidebar below its rows, in a picture
// of the window.
struct Backgrounds {
    QRgb page;
    QRgb sidebar;
};
Backgrounds backgroundsOf(MainWindow& window)
{
    const std::optional<QImage> picture = WindowSnapshot::render(window);
    if (!picture) return {};
    const RootView& root = window.rootView();
    const QWidget* sidebar = window.findChild<QWidget*>(QStringLiteral("sidebar"));
    const qreal ratio = picture->devicePixelRatio();
    const QPoint page = root.mapTo(&window, QPoint(root.width() - 20, 300));
    const QPoint side = sidebar->mapTo(&window, QPoint(sidebar->width() / 2, sidebar->height() - 10));
    return {picture->pixel(page * ratio), picture->pixel(side * ratio)};
}

void expectBackgroundsOf(MainWindow& window, Appearance appearance)
{
    const Backgrounds got = backgroundsOf(window);
    EXPECT_EQ(got.page, Theme::palette(appearance).color(QPalette::Window).rgb());
    EXPECT_EQ(got.sidebar, Theme::sidebar().rgb());
}

void savePictures(Windows& windows, const std::string& name)
{
    EXPECT_NE(W::saveSnapshot(windows.main(), name), "");
    EXPECT_NE(W::saveSnapshot(windows.app->settingsWindow(), name + "-settings"), "");
}

TEST(AppearanceOnAPrivateBus, TheWindowsFollowTheDesktopsPortal)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";
    W::Appearance picked(Appearance::light);
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString colorScheme = QStringLiteral("color-scheme");

    auto portal = std::make_unique<VeltraneOrletTest::FakePortal>(VeltraneOrletTest::FakePortal::Age::current,
                                                                   QVariant(uint(1)));
    ASSERT_TRUE(portal->isUp());
    Windows windows;
    // The first window waits for the portal's answer, however long that takes here.
    AppearanceFollower follower(DesktopAppearance::live(), std::chrono::hours(1));
    QElapsedTimer clock;
    qint64 waited = -1;
    clock.start();
    follower.start({"app"}, [&] {
        waited = clock.nsecsElapsed();
        windows.app->showMainWindow();
    });
    ASSERT_TRUE(waitUntil([&] { return windows.main().isVisible(); }));
    std::cout << "the first window waited " << waited / 1000 << " µs for the portal's answer\n";
    windows.app->showSettings();
    settle(0.05);
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
    expectBackgroundsOf(windows.main(), Appearance::dark);
    savePictures(windows, "appearance-portal-dark");

    // The desktop switches while the program runs, and back.
    ASSERT_TRUE(portal->announce(appearance, colorScheme, QVariant(uint(2))));
    ASSERT_TRUE(waitUntil([] { return Theme::appearance() == Appearance::light; }));
    settle(0.05);
    expectBackgroundsOf(windows.main(), Appearance::light);
    savePictures(windows, "appearance-switched-light");
    ASSERT_TRUE(portal->announce(appearance, colorScheme, QVariant(uint(1))));
    ASSERT_TRUE(waitUntil([] { return Theme::appearance() == Appearance::dark; }));
    settle(0.05);
    expectBackgroundsOf(windows.main(), Appearance::dark);
    savePictures(windows, "appearance-switched-dark");

    // Without a portal on the bus the answer comes at once: light, and the window is not kept
    // waiting for the hour.
    portal.reset();
    AppearanceFollower without(DesktopAppearance::live(), std::chrono::hours(1));
    waited = -1;
    clock.restart();
    without.start({"app"}, [&] { waited = clock.nsecsElapsed(); });
    ASSERT_TRUE(waitUntil([&] { return waited >= 0; }));
    std::cout << "the first window waited " << waited / 1000 << " µs, no portal on the bus\n";
    EXPECT_EQ(Theme::appearance(), Appearance::light);
}

// Counts the portal's announcements of one setting on a thread of its own. The bus hands what
// arrives to its receivers in the order it came, so once this has heard an announcement, every
// announcement sent before it is waiting in the main thread's queue.
class Sentinel final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "sentinel";

    Sentinel()
    {
        thread_.start();
        moveToThread(&thread_);
        qRegisterMetaType<QDBusVariant>();
        QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                                              QStringLiteral("/org/freedesktop/portal/desktop"),
                                              QStringLiteral("org.freedesktop.portal.Settings"),
                                              QStringLiteral("SettingChanged"),
                                              {QStringLiteral("org.freedesktop.appearance"), QString::fromLatin1(key)},
                                              QStringLiteral("ssv"), this,
                                              SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    ~Sentinel() override
    {
        thread_.quit();
        thread_.wait();
    }

    // Sends one and waits, without running the main thread's events, until it is heard.
    bool passThrough(const VeltraneOrletTest::FakePortal& portal)
    {
        const int before = heard_;
        if (!portal.announce(QStringLiteral("org.freedesktop.appearance"), QString::fromLatin1(key), QVariant(uint(0))))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (heard_ == before) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

public slots:
    void settingChanged(const QString&, const QString&, const QDBusVariant&) { ++heard_; }

private:
    QThread thread_;
    std::atomic<int> heard_{0};
};

// A flood of announcements, as any program of the user can send where no portal owns the name: it
// is read to its end and switches the windows once, to the latest preference, instead of once for
// each announcement.
TEST(AppearanceOnAPrivateBus, AFloodOfAnnouncementsSwitchesTheWindowsOnce)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";
    W::Appearance picked(Appearance::light);
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString colorScheme = QStringLiteral("color-scheme");
    VeltraneOrletTest::FakePortal portal(VeltraneOrletTest::FakePortal::Age::current, QVariant(uint(2)));
    ASSERT_TRUE(portal.isUp());
    Windows windows;
    AppearanceFollower follower(DesktopAppearance::live(), std::chrono::hours(1));
    follower.start({"app"}, [&] { windows.app->showMainWindow(); });
    ASSERT_TRUE(waitUntil([&] { return windows.main().isVisible(); }));
    windows.app->showSettings();
    QWidget counter;
    int switches = -1; // the first call is the one that sets the count up
    Theme::follow(&counter, [&switches] { ++switches; });

    // The bus sets the watch up while the first announcements are on their way: once one has
    // switched the windows, every later one is heard.
    ASSERT_TRUE(waitUntil([&] {
        portal.announce(appearance, colorScheme, QVariant(uint(1)));
        settle(0.02);
        return Theme::appearance() == Appearance::dark;
    }));
    Sentinel sentinel;
    ASSERT_TRUE(waitUntil([&] { return sentinel.passThrough(portal); })) << "the sentinel is heard";
    settle(0.05);
    const int before = switches;

    // Light and dark by turns, ending on light, all in the queue before the main thread reads any.
    constexpr int flood = 4000;
    for (int i = 0; i < flood; ++i) ASSERT_TRUE(portal.announce(appearance, colorScheme, QVariant(uint(i % 2 == 0 ? 1 : 2))));
    ASSERT_TRUE(sentinel.passThrough(portal)) << "the flood has arrived";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([] { return Theme::appearance() == Appearance::light; }, 60)) << "the flood is read to its end";
    settle(0.1);
    std::cout << flood << " announcements read in " << clock.elapsed() << " ms\n";
    EXPECT_EQ(switches - before, 1) << "one switch, to the latest preference";
    EXPECT_EQ(Theme::appearance(), Appearance::light);
    expectBackgroundsOf(windows.main(), Appearance::light);
    savePictures(windows, "appearance-after-flood");
}

// A request to end the program is served while the announcements keep coming, as fast as the bus
// takes them.
TEST(AppearanceOnAPrivateBus, TheProgramEndsWhenAskedDuringAFlood)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";
    OrletTest::TempHome home;
    const std::string runtime = home.makeFolder("runtime");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    VeltraneOrletTest::FakePortal portal(VeltraneOrletTest::FakePortal::Age::current, QVariant(uint(2)));
    ASSERT_TRUE(portal.isUp());
    OrletTest::BackgroundProgram program({ORLET_APP_BINARY});
    // Up once it listens for a later start, which it does just before its window shows.
    const auto up = [&] {
        return QDir(QString::fromStdString(runtime)).entryList(QDir::System).filter(QStringLiteral("veltrane-orlet-")).size() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return up() || !program.running(); }, 60) && program.running());

    std::atomic<bool> flooding = true;
    std::atomic<long> sent = 0;
    std::thread flood([&] {
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        for (uint i = 0; flooding; ++i) {
            portal.announce(appearance, QStringLiteral("color-scheme"), QVariant(1 + i % 2));
            ++sent;
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int status = program.terminate(30);
    flooding = false;
    flood.join();
    std::cout << sent << " announcements sent\n";
    EXPECT_EQ(status, 0) << "it ended, as asked, while the announcements came";
}

} // namespace

#include "AppearanceTest.moc"
