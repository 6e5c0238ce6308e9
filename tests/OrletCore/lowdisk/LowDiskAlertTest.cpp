/*
 * Drives an alert with a given free space, settings and time and checks when it returns a message;
 * the JSON form of the settings is checked besides. The time is an argument, so the cooldown is
 * tested without waiting. An alert remembers when it last gave a message, so the order of the
 * steps in a sequence matters.
 */
#include "OrletCore/lowdisk/LowDiskAlert.hpp"
#include "OrletCore/lowdisk/LowDiskSettings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::system_clock;

// The last sequence goes back by the same 1'800'000'000 s and so lands exactly on the epoch of
// system_clock.
const Clock::time_point start = Clock::time_point(seconds(1'800'000'000));
const LowDiskSettings on{.enabled = true, .threshold = 10'000'000'000};

// One evaluation of a sequence on a single alert: seconds after `start`, free bytes, settings,
// and whether a message comes.
struct Step {
    // Counted from start, not from the step before; negative values play a clock that was set
    // back.
    std::int64_t at;
    std::uint64_t free;
    LowDiskSettings settings = on;
    bool fires;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

TEST(LowDiskAlert, FiresOnlyWhenOnBelowTheThresholdAndOutOfTheCooldown)
{
    const LowDiskSettings off{.enabled = false, .threshold = 10'000'000'000};
    // The limit is strict, as free space equal to the threshold gives no message, and the cooldown
    // ends at exactly 1,800 s. It runs from the last message given: with steps at 0, 900, 1700 and
    // 1800, the one at 900 has enough space and 1700 is still too early, so the next message comes
    // at 1800.
    const std::vector<Sequence> sequences = {
        {"disabled, whatever the free space", {{0, 0, off, false}, {5000, 1, off, false}}},
        {"free equal to the threshold, then one byte below",
         {{0, 10'000'000'000, on, false}, {0, 9'999'999'999, on, true}}},
        {"two evaluations at one instant", {{0, 5, on, true}, {0, 5, on, false}}},
        {"1,799 and 1,800 seconds after", {{0, 5, on, true}, {1799, 5, on, false}, {1800, 5, on, true}}},
        {"a blocked evaluation does not restart the cooldown",
         {{0, 5, on, true}, {1000, 5, on, false}, {1799, 5, on, false}, {1800, 5, on, true}}},
        {"recovered space neither fires nor resets the cooldown",
         {{0, 5, on, true}, {900, 20'000'000'000, on, false}, {1700, 5, on, false}, {1800, 5, on, true}}},
        {"switching off and on keeps the cooldown", {{0, 5, on, true}, {600, 5, off, false}, {1200, 5, on, false}}},
        {"a clock set back waits until it passes the last message by the cooldown",
         {{0, 5, on, true}, {-3600, 5, on, false}, {-1, 5, on, false}, {1799, 5, on, false}, {1800, 5, on, true}}},
        {"nothing fired yet: fires at once, also at the earliest date", {{-1'800'000'000, 5, on, true}}},
    };
    for (const Sequence& sequence : sequences) {
        // A fresh alert for each sequence, so that no cooldown carries over.
        LowDiskAlert alert;
        for (std::size_t k = 0; k < sequence.steps.size(); ++k) {
            const Step& step = sequence.steps[k];
            const auto message = alert.evaluate(step.free, step.settings, start + seconds(step.at));
            EXPECT_EQ(message.has_value(), step.fires) << sequence.name << ", step " << k;
        }
    }
}

TEST(LowDiskAlert, MessageNamesTheFreeSpace)
{
    LowDiskAlert alert;
    EXPECT_EQ(alert.evaluate(9'500'000'000, on, start),
              (LowDiskAlert::Message{"Disk space is low",
                                     "9.5 GB free. Open Veltrane Pellum to see where the space went."}));
    EXPECT_EQ(LowDiskAlert::cooldown, seconds(1800));
    EXPECT_EQ(LowDiskAlert::checkInterval, seconds(300));
}

TEST(LowDiskSettings, DefaultsAndStoredForm)
{
    EXPECT_EQ(LowDiskSettings{}, (LowDiskSettings{false, 10'000'000'000}));
    EXPECT_EQ(LowDiskSettings{}.encoded(), R"({"enabled":false,"threshold":10000000000})");
    // The largest threshold must not pass through a double on the way, which cannot hold
    // 18446744073709551615 exactly.
    const LowDiskSettings largest{.enabled = true, .threshold = UINT64_MAX};
    EXPECT_EQ(LowDiskSettings::decode(largest.encoded()), largest);
}

TEST(LowDiskSettings, DecodesStrictly)
{
    // Both members are needed, in either order, and unknown ones are ignored. The threshold must
    // be written as a whole number from 0 to 18446744073709551615: 1e10 is refused although its
    // value is whole, and one more than the maximum is refused rather than wrapped or cut off.
    const struct {
        const char* data;
        std::optional<LowDiskSettings> expected;
    } cases[] = {
        {R"({"enabled":true,"threshold":5000000000})", LowDiskSettings{true, 5'000'000'000}},
        {R"({"threshold":0,"enabled":false,"unknown":[1]})", LowDiskSettings{false, 0}},
        {R"({"enabled":true,"threshold":18446744073709551615})", LowDiskSettings{true, UINT64_MAX}},
        {R"({"enabled":true})", std::nullopt},
        {R"({"threshold":5})", std::nullopt},
        {R"({"enabled":true,"threshold":-1})", std::nullopt},
        {R"({"enabled":true,"threshold":1.5})", std::nullopt},
        {R"({"enabled":true,"threshold":1e10})", std::nullopt},
        {R"({"enabled":true,"threshold":"10"})", std::nullopt},
        {R"({"enabled":true,"threshold":18446744073709551616})", std::nullopt},
        {R"({"enabled":true,"threshold":null})", std::nullopt},
        {R"({"enabled":1,"threshold":5})", std::nullopt},
        {R"({"enabled":"true","threshold":5})", std::nullopt},
        {R"([true,5])", std::nullopt},
        {R"({"enabled":true,"threshold":5)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LowDiskSettings::decode(c.data), c.expected) << c.data;
}

} // namespace
} // namespace OrletCore
