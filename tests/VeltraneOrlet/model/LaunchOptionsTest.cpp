/*
 * Checks how command-line words become launch options, how screen names are read and how waits in
 * seconds become timer milliseconds. Each switch test builds the expected options from the
 * defaults and compares whole objects, so a switch that changes something else fails too. Bad
 * values are expected to leave the default in place without an error. One test changes the locale
 * of the whole process and puts it back before it ends.
 */
#include "VeltraneOrlet/model/LaunchOptions.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Screen.hpp"

#include "OrletCore/scanning/VolumeInfo.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>

namespace {
using VeltraneOrlet::LaunchOptions;
using VeltraneOrlet::Screen;

LaunchOptions parsed(std::vector<std::string> tail)
{
    // The first word stands for the program's path, which the options skip; without it the first
    // switch of each case would be ignored.
    tail.insert(tail.begin(), "/usr/bin/VeltraneOrlet");
    return LaunchOptions(tail);
}

TEST(Screen, RawValuesAreCaseNamesAndCaseSensitive)
{
    // Going from screen to text and back for each listed screen catches a name that only one
    // direction knows. The texts further down are near misses, with other case, spaces or a line
    // break, and must not be trimmed or folded into a match.
    for (const Screen screen : VeltraneOrlet::allScreens)
        EXPECT_EQ(VeltraneOrlet::screenFromRawValue(VeltraneOrlet::rawValue(screen)), screen);
    EXPECT_EQ(VeltraneOrlet::rawValue(Screen::duplicates), "duplicates");
    for (const char* text : {"Map", "MAP", "map ", " map", "", "overview\n", "large-old"})
        EXPECT_EQ(VeltraneOrlet::screenFromRawValue(text), std::nullopt) << text;
}

TEST(LaunchOptions, Switches)
{
    struct Case {
        std::vector<std::string> tail;
        // A row states only what changes, and an empty function means that the words have no
        // effect.
        std::function<void(LaunchOptions&)> expect; // edits the defaults into the expected options
    };
    const std::string dataVolume = OrletCore::VolumeInfo::dataVolumePath();
    // Where a switch is repeated the first one decides. Numbers must use up the whole word, so
    // "12x" and "1 " are refused. 1e400 is too large for a double, and 9223372036854775808 is one
    // more than a 64-bit integer holds; both count as absent and are not clamped.
    const Case cases[] = {
        {{}, [](LaunchOptions&) {}},
        {{"--open", "map"}, [](LaunchOptions& o) { o.openScreen = Screen::map; }},
        {{"--open", "Map"}, [](LaunchOptions&) {}},                     // case-sensitive
        {{"--open"}, [](LaunchOptions&) {}},                            // a switch with no value
        {{"--open", "tidy", "--open", "map"}, [](LaunchOptions& o) { o.openScreen = Screen::tidy; }},
        {{"--scan", "volume"}, [&](LaunchOptions& o) { o.scanPath = dataVolume; }},
        {{"--scan", "Volume"}, [](LaunchOptions& o) { o.scanPath = "Volume"; }}, // a relative path
        {{"--scan", "~/x y"}, [](LaunchOptions& o) { o.scanPath = "~/x y"; }},   // as it stands
        {{"--scan", "/a", "--scan", "/b"}, [](LaunchOptions& o) { o.scanPath = "/a"; }}, // first wins
        {{"--snapshot", "--quit-after-scan"},
         [](LaunchOptions& o) {
             // Each switch is looked for on its own, so one word can serve twice: here it is the
             // value of --snapshot and also a switch in its own right.
             o.snapshotPath = "--quit-after-scan";
             o.quitAfterScan = true;
         }},
        {{"--quit-after-scan"}, [](LaunchOptions& o) { o.quitAfterScan = true; }},
        {{"--Quit-after-scan"}, [](LaunchOptions&) {}},
        {{"--diagnostics", "d.json", "--select-app", "Some App"},
         [](LaunchOptions& o) {
             o.diagnosticsPath = "d.json";
             o.selectApp = "Some App";
         }},
        {{"--scan-delay", "2.5"}, [](LaunchOptions& o) { o.scanDelay = 2.5; }},
        {{"--scan-delay", "-3"}, [](LaunchOptions& o) { o.scanDelay = -3; }},
        {{"--scan-delay", "+1e1"}, [](LaunchOptions& o) { o.scanDelay = 10; }},
        {{"--scan-delay", ".5"}, [](LaunchOptions& o) { o.scanDelay = 0.5; }},
        {{"--scan-delay", "soon"}, [](LaunchOptions&) {}},
        {{"--scan-delay", "2,5"}, [](LaunchOptions&) {}},
        {{"--scan-delay", "1 "}, [](LaunchOptions&) {}},
        {{"--scan-delay", "0x10"}, [](LaunchOptions&) {}},
        {{"--scan-delay", "inf"}, [](LaunchOptions&) {}},               // not finite: absent
        {{"--scan-delay", "nan"}, [](LaunchOptions&) {}},
        {{"--scan-delay", "1e400"}, [](LaunchOptions&) {}},
        {{"--scan-delay", "+-1"}, [](LaunchOptions&) {}},
        {{"--snapshot-delay", "-1"}, [](LaunchOptions& o) { o.snapshotDelay = -1; }},
        {{"--snapshot-delay", "0"}, [](LaunchOptions& o) { o.snapshotDelay = 0; }},
        {{"--snapshot-delay", "-inf"}, [](LaunchOptions&) {}},
        {{"--simulate-hover", "+12"}, [](LaunchOptions& o) { o.simulatedHovers = 12; }},
        {{"--simulate-hover", "-4"}, [](LaunchOptions& o) { o.simulatedHovers = -4; }},
        {{"--simulate-hover", "12x"}, [](LaunchOptions&) {}},
        {{"--simulate-hover", "1.0"}, [](LaunchOptions&) {}},
        {{"--simulate-hover", "+"}, [](LaunchOptions&) {}},
        {{"--simulate-hover", "9223372036854775807"},
         [](LaunchOptions& o) { o.simulatedHovers = std::numeric_limits<std::int64_t>::max(); }},
        {{"--simulate-hover", "9223372036854775808"}, [](LaunchOptions&) {}},
        {{"--unknown", "x", "--open", "journal"}, [](LaunchOptions& o) { o.openScreen = Screen::journal; }},
    };
    for (const auto& c : cases) {
        LaunchOptions expected;
        c.expect(expected);
        EXPECT_EQ(parsed(c.tail), expected) << testing::PrintToString(c.tail);
    }
    // The only word stands in the program's place, so even a path that looks like a switch sets
    // nothing.
    EXPECT_EQ(LaunchOptions({"--open"}).openScreen, std::nullopt) << "the program path is never a switch";
    EXPECT_FALSE(parsed({"--allow-without-full-disk-access"}).allowWithoutFullDiskAccess);
}

// A run is unattended when it has a snapshot path, a diagnostics path or the order to quit after
// the scan. A snapshot delay alone does not count, nor does --snapshot without its value.
TEST(LaunchOptions, UnattendedRuns)
{
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"--snapshot", "x.png"}, true},
        {{"--quit-after-scan"}, true},
        {{"--diagnostics", "d.json"}, true},
        {{"--scan", "/a", "--open", "map", "--snapshot-delay", "0"}, false},
        {{"--snapshot"}, false}, // no picture without a path
        {{}, false},
    };
    for (const auto& [tail, unattended] : cases)
        EXPECT_EQ(parsed(tail).runsUnattended(), unattended) << testing::PrintToString(tail);
}

TEST(LaunchOptions, NumbersIgnoreTheLocale)
{
    // The German locale writes decimals with a comma, so a parser that follows it would stop at
    // the point in "2.5" and accept "2,5". setlocale returns null when the locale is not
    // installed, and then changes nothing.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_EQ(parsed({"--scan-delay", "2.5"}).scanDelay, 2.5);
    EXPECT_EQ(parsed({"--scan-delay", "2,5"}).scanDelay, 0);
    // The locale belongs to the process, so it is put back for the tests that run after this one.
    std::setlocale(LC_ALL, "C");
}

// The result must fit an int and never be negative. NaN needs a rule of its own because every
// ordered comparison with it is false, and it ends as 0.
TEST(MainThread, WaitsAreClampedForTimers)
{
    struct Case {
        double seconds;
        int milliseconds;
    };
    // 0.0001 seconds is 0.1 ms and becomes 1, so a short wait does not turn into none. 2147483.647
    // seconds is exactly INT_MAX milliseconds, the last value that fits; 1e300 and infinity are
    // held there, as converting them to int directly would be undefined.
    const Case cases[] = {
        {0, 0}, {-3, 0}, {std::nan(""), 0}, {0.0001, 1}, {2.5, 2500}, {1e300, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX}, {2147483.647, INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(VeltraneOrlet::MainThread::clampedMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

} // namespace
