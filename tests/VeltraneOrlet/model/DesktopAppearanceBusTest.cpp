// The live reader of the desktop's light or dark preference against a portal of our own on a
// private session bus. CTest runs this under dbus-run-session with ORLET_PRIVATE_BUS set; anywhere
// else it is skipped, so it never registers a portal on the user's own bus.

#include "VeltraneOrlet/model/DesktopAppearance.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/FakePortal.hpp"

#include <QObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {
using VeltraneOrlet::ColorScheme;
using VeltraneOrlet::DesktopAppearance;
using VeltraneOrletTest::FakePortal;
using Age = FakePortal::Age;

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

std::optional<ColorScheme> readOnce()
{
    auto answer = std::make_shared<std::optional<ColorScheme>>();
    DesktopAppearance::live().read([answer](ColorScheme scheme) { *answer = scheme; });
    VeltraneOrletTest::waitUntil([&] { return answer->has_value(); });
    return *answer;
}

// First in the file, so the program has read no value from the bus yet when it starts to listen.
TEST(DesktopAppearanceOnAPrivateBus, PassesOnTheAnnouncementsOfThePreferenceWhileItsContextLives)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";

    FakePortal portal(Age::current, QVariant(uint(0)));
    ASSERT_TRUE(portal.isUp());
    auto context = std::make_unique<QObject>();
    // The watch is primed with "no preference", which the checks below never send.
    bool primed = false;
    std::vector<ColorScheme> heard;
    DesktopAppearance::live().watch(context.get(), [&](ColorScheme scheme) {
        if (scheme == ColorScheme::noPreference) primed = true;
        else heard.push_back(scheme);
    });

    // The bus sets the watch up while the first signals are already on their way, so until one has
    // been heard they may be lost or overtaken. One heard, and every later one arrives in order.
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] {
        portal.announce(appearance, colorScheme, QVariant(uint(0)));
        VeltraneOrletTest::settle(0.02);
        return primed;
    }));

    // Each announcement of the preference is passed on; the two in the middle are other settings
    // and are passed over.
    ASSERT_TRUE(portal.announce(appearance, colorScheme, QVariant(uint(1))));
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return !heard.empty(); }));
    ASSERT_TRUE(portal.announce(appearance, QStringLiteral("accent-color"), QVariant(uint(2))));
    ASSERT_TRUE(portal.announce(QStringLiteral("org.gnome.desktop.interface"), colorScheme, QVariant(uint(2))));
    ASSERT_TRUE(portal.announce(appearance, colorScheme, QVariant(uint(2))));
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return heard.size() >= 2; }));
    VeltraneOrletTest::settle(0.05);
    EXPECT_EQ(heard, (std::vector<ColorScheme>{ColorScheme::preferDark, ColorScheme::preferLight}));

    // Once the context is gone nothing is passed on: a watch made after it hears the next signal,
    // the first one does not.
    context.reset();
    QObject later;
    std::vector<ColorScheme> heardLater;
    DesktopAppearance::live().watch(&later, [&heardLater](ColorScheme scheme) { heardLater.push_back(scheme); });
    ASSERT_TRUE(portal.announce(appearance, colorScheme, QVariant(uint(1))));
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return !heardLater.empty(); }));
    EXPECT_EQ(heardLater, std::vector<ColorScheme>{ColorScheme::preferDark});
    EXPECT_EQ(heard.size(), 2u);
}

TEST(DesktopAppearanceOnAPrivateBus, ReadsThePreferenceFromCurrentAndOlderPortals)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";

    struct Case {
        const char* what;
        Age age;
        std::optional<QVariant> published;
        ColorScheme expected;
    };
    const Case cases[] = {
        {"prefer dark", Age::current, QVariant(uint(1)), ColorScheme::preferDark},
        {"prefer light", Age::current, QVariant(uint(2)), ColorScheme::preferLight},
        {"no preference", Age::current, QVariant(uint(0)), ColorScheme::noPreference},
        {"a number the portal does not define", Age::current, QVariant(uint(7)), ColorScheme::noPreference},
        {"not a number", Age::current, QVariant(QStringLiteral("1")), ColorScheme::noPreference},
        {"no such setting", Age::current, std::nullopt, ColorScheme::noPreference},
        {"prefer dark, older portal", Age::older, QVariant(uint(1)), ColorScheme::preferDark},
        {"prefer light, older portal", Age::older, QVariant(uint(2)), ColorScheme::preferLight},
        {"no such setting, older portal", Age::older, std::nullopt, ColorScheme::noPreference},
    };
    for (const Case& c : cases) {
        FakePortal portal(c.age, c.published);
        ASSERT_TRUE(portal.isUp()) << c.what;
        EXPECT_EQ(readOnce(), c.expected) << c.what;
        // A current portal is asked once with ReadOne; an older one, which does not know it, again
        // with Read.
        EXPECT_EQ(portal.settings().readOneCalls, c.age == Age::current ? 1 : 0) << c.what;
        EXPECT_EQ(portal.settings().readCalls, c.age == Age::older ? 1 : 0) << c.what;
    }
    EXPECT_EQ(readOnce(), ColorScheme::noPreference) << "no portal on the bus";
}

} // namespace
