#include "VeltraneOrlet/views/SingleInstance.hpp"
#include "VeltraneOrlet/views/X11Activation.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLockFile>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using VeltraneOrlet::SingleInstance;
using VeltraneOrlet::WindowFocus::Activation;
using VeltraneOrlet::WindowFocus::PlatformSteps;
using std::chrono::milliseconds;

// What a platform's window was asked, in order, by steps that record it; each step then does to
// the window what the platform would: `grants` says whether the platform lets it take the
// keyboard that way.
struct Recorded {
    std::vector<std::string> asked;
    std::function<bool(const std::string& step)> grants = [](const std::string&) { return true; };

    PlatformSteps steps()
    {
        PlatformSteps steps;
        const auto take = [this](QWidget* window, const std::string& step) {
            asked.push_back(step);
            if (grants(step)) window->activateWindow();
        };
        steps.activateWithToken = [take](QWidget* window, const QString& token) { take(window, "token " + token.toStdString()); };
        steps.activateAsLaunched = [take](QWidget* window, const QString& id) { take(window, "launched " + id.toStdString()); };
        steps.remap = [take](QWidget* window) { take(window, "remap"); };
        steps.toFront = [take](QWidget* window) { take(window, "to front"); };
        return steps;
    }
};

// The window the user left, and another program's, which holds the keyboard.
struct Desktop {
    QWidget window, other;

    Desktop()
    {
        window.setWindowTitle("Veltrane Pellum");
        window.resize(400, 300);
        other.setWindowTitle("Another program");
        other.resize(300, 200);
        window.show();
        other.show();
        other.activateWindow();
        EXPECT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &other; }));
    }

    // Brings the window back as a later start's request does, and what the later start hears.
    std::optional<bool> bringBack(const Activation& activation, const QString& platform, Recorded& recorded)
    {
        std::optional<bool> shown;
        VeltraneOrlet::WindowFocus::bringBack(&window, activation, platform, recorded.steps(),
                                              [&shown](bool active) { shown = active; }, milliseconds(300));
        EXPECT_TRUE(VeltraneOrletTest::waitUntil([&] { return shown.has_value(); }));
        return shown;
    }
};

// What the hand-over asks of the platform's window: on Wayland, activation with the later start's
// token, and where that gives the window no keyboard (no token, a compositor without
// xdg_activation_v1, one that refuses the token) a window mapped anew; on X11 activation as the
// launch that the startup identifier names; elsewhere raised and activated. The later start hears
// whether the window came forward.
TEST(HandOver, WhatBringingTheWindowBackAsksOfThePlatformWindow)
{
    const auto only = [](const char* granted) { return [granted](const std::string& step) { return step == granted; }; };
    const auto none = [](const std::string&) { return false; };
    struct Case {
        const char* name;
        QString platform;
        Activation activation;
        std::function<bool(const std::string&)> grants;
        std::vector<std::string> asked;
        bool shown;
    };
    const Activation token{"wayland-token-1", ""}, launch{"", "launcher-42_TIME1234"}, both{"wayland-token-1", "launcher-42_TIME1234"};
    const Case cases[] = {
        {"Wayland, a token the compositor takes", "wayland", token, only("token wayland-token-1"), {"token wayland-token-1"}, true},
        {"Wayland, a token, no xdg_activation_v1", "wayland", token, only("remap"), {"token wayland-token-1", "remap"}, true},
        {"Wayland, no token", "wayland", {}, only("remap"), {"remap"}, true},
        {"Wayland, a startup identifier is X11's", "wayland", launch, only("remap"), {"remap"}, true},
        {"Wayland with EGL", "wayland-egl", both, only("token wayland-token-1"), {"token wayland-token-1"}, true},
        {"Wayland, a compositor that maps it behind", "wayland", token, none, {"token wayland-token-1", "remap"}, false},
        {"X11, a launch", "xcb", both, only("launched launcher-42_TIME1234"), {"launched launcher-42_TIME1234"}, true},
        {"X11, no launch", "xcb", token, only("to front"), {"to front"}, true},
        {"X11, a window manager that keeps the focus elsewhere", "xcb", launch, none, {"launched launcher-42_TIME1234"}, false},
        {"offscreen", "offscreen", both, only("to front"), {"to front"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop;
        desktop.window.showMinimized();
        Recorded recorded{{}, c.grants};
        EXPECT_EQ(desktop.bringBack(c.activation, c.platform, recorded), c.shown);
        EXPECT_EQ(recorded.asked, c.asked);
        EXPECT_TRUE(desktop.window.isVisible());
        EXPECT_FALSE(desktop.window.isMinimized());
    }

    // A window that already holds the keyboard is asked nothing more.
    Desktop desktop;
    desktop.window.activateWindow();
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &desktop.window; }));
    Recorded recorded;
    EXPECT_EQ(desktop.bringBack(token, "wayland", recorded), true);
    EXPECT_TRUE(recorded.asked.empty());
}

// The live steps: a token is there for the window's activation request alone; a window mapped anew
// comes back with what stood over it, over it again.
TEST(HandOver, TheLiveStepsOfThePlatformWindow)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    int shows = 0, hides = 0;
    struct Counter : QObject {
        int *shows, *hides;
        Counter(int* s, int* h) : shows(s), hides(h) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show) ++*shows;
            if (event->type() == QEvent::Hide) ++*hides;
            return false;
        }
    } counter(&shows, &hides);
    window.installEventFilter(&counter);

    const PlatformSteps live = PlatformSteps::live();
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    live.activateWithToken(&window, "wayland-token-1");
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray()) << "not left for another window or another program";

    live.remap(&window);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stands over it again";
}

// X11's startup identifier carries the launch's time, and its end is the startup notification's
// "remove" message.
TEST(HandOver, AStartupIdentifierGivesTheLaunchsTimeAndItsEnd)
{
    using VeltraneOrlet::X11Activation::launchTime;
    using VeltraneOrlet::X11Activation::removeMessage;
    EXPECT_EQ(launchTime("host-1234-5678-launcher_TIME987654"), 987654u);
    EXPECT_EQ(launchTime("launcher_TIME1_TIME22"), 22u);
    for (const char* without : {"launcher", "launcher_TIME", "launcher_TIME12x", "launcher_TIME0", "launcher_TIME99999999999"})
        EXPECT_EQ(launchTime(without), std::nullopt) << without;
    EXPECT_EQ(removeMessage("launcher-42_TIME1234"), "remove: ID=launcher-42_TIME1234");
    EXPECT_EQ(removeMessage(R"(odd "id" \ with space)"), R"(remove: ID="odd \"id\" \\ with space")");
}

// A later start's request carries what its desktop gave it to bring a window forward with, as it
// was given, and hears whether the window came forward; what is not a plain token is not carried.
TEST(HandOver, TheRequestCarriesTheTokenAndTheAnswer)
{
    OrletTest::TempDir temp;
    const std::string folder = temp.makeFolder("Veltrane Orlet");
    ::chmod(folder.c_str(), 0700);
    ::unsetenv("XDG_RUNTIME_DIR");
    SingleInstance first(folder);
    ASSERT_TRUE(first.acquire());
    ASSERT_EQ(first.listen(), std::nullopt);
    std::vector<Activation> heard;
    bool comesForward = true;
    first.onShowRequest([&](const Activation& activation, std::function<void(bool)> answer) {
        heard.push_back(activation);
        answer(comesForward);
    });
    SingleInstance later(folder);
    ASSERT_FALSE(later.acquire());
    const auto ask = [&later](const Activation& activation) {
        std::future<SingleInstance::Asked> asked =
            std::async(std::launch::async, [&later, activation] { return later.askRunningToShow(activation); });
        EXPECT_TRUE(VeltraneOrletTest::waitUntil(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30));
        return asked.get().outcome;
    };
    using Outcome = SingleInstance::Asked::Outcome;

    EXPECT_EQ(ask({"token-1", "launcher-42_TIME1234"}), Outcome::shown);
    EXPECT_EQ(ask({}), Outcome::shown);
    EXPECT_EQ(ask({"token\nshow", QString("id\x01")}), Outcome::shown);
    comesForward = false;
    EXPECT_EQ(ask({"token-2", ""}), Outcome::open);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].token, "token-1");
    EXPECT_EQ(heard[0].startupId, "launcher-42_TIME1234");
    EXPECT_EQ(heard[1].token, "") << "nothing is left over from an earlier request";
    EXPECT_EQ(heard[1].startupId, "");
    EXPECT_EQ(heard[2].token, "");
    EXPECT_EQ(heard[2].startupId, "");
    EXPECT_EQ(heard[3].token, "token-2");
}

// A later start that finds the first holding the lock but not yet listening (still checking its
// display, or hanging in Qt's connection to it) waits for it a while, then says so in its own
// words and ends; where the first ends meanwhile, it goes on in its place.
TEST(HandOver, ALaterStartBesideAFirstThatHasNotOpenedItsWindow)
{
    OrletTest::TempHome home;
    const std::string runtime = home.makeFolder("runtime");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = home.dataHome() + "/Veltrane Orlet";
    std::filesystem::create_directories(folder);
    // The first start: this process, holding the lock and listening nowhere.
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(folder + "/instance.lock"));
    ASSERT_TRUE(lock->tryLock(0));

    const auto start = std::chrono::steady_clock::now();
    const OrletTest::ProgramRun later = OrletTest::runProgram({ORLET_APP_BINARY});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.err, "VeltraneOrlet: Veltrane Pellum is starting for this home (process " + std::to_string(::getpid()) +
                             ") but has not opened its window within 12 seconds; try again once it has, or end that "
                             "process\n");
    EXPECT_GE(took, SingleInstance::waitForTheFirst);
    EXPECT_LT(took, SingleInstance::waitForTheFirst + std::chrono::seconds(20));

    // The first ends while a later start waits: that one opens the window in its place.
    OrletTest::BackgroundProgram waiting({ORLET_APP_BINARY});
    std::this_thread::sleep_for(milliseconds(500));
    lock.reset();
    EXPECT_TRUE(VeltraneOrletTest::waitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(runtime))
                if (entry.is_socket()) return true;
            return !waiting.running();
        },
        30));
    EXPECT_TRUE(waiting.running()) << "it took the home and listens";
    EXPECT_EQ(waiting.terminate(), 0);
}

} // namespace
