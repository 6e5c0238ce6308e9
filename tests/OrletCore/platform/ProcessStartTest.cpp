/*
 * Checks that the start time in clock ticks is picked out of a process's stat line, and that this
 * process's own start time is plausible on the system clock.
 */
#include "OrletCore/platform/ProcessStart.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {
using OrletCore::platform::startTicksIn;

TEST(ProcessStart, ReadsTheStartFieldAfterTheCommandName)
{
    // The state (3rd field), fields 4 to 21 as 1 … 18, the start (22nd) 4242, then more fields.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 99 7\n";
    EXPECT_EQ(startTicksIn("17 (orlet)" + tail), 4242u);
    // The name ends at the last closing parenthesis; counting fields from an earlier one would
    // shift the start field.
    EXPECT_EQ(startTicksIn("17 (a b) (c))" + tail), 4242u) << "blanks and parentheses in the name";
    EXPECT_EQ(startTicksIn("17 (x) S 1 2 3"), std::nullopt) << "too few fields";
    // The 22nd field is present here, but a negative start is refused.
    EXPECT_EQ(startTicksIn("17 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 1"), std::nullopt);
    EXPECT_EQ(startTicksIn("no name at all"), std::nullopt);
}

TEST(ProcessStart, ThisProcessStartedAMomentAgo)
{
    const auto started = OrletCore::platform::processStartTime();
    ASSERT_TRUE(started);
    const auto age = std::chrono::system_clock::now() - *started;
    EXPECT_GT(age, -std::chrono::seconds(2)) << "not in the future beyond the clocks' precision";
    EXPECT_LT(age, std::chrono::hours(1));
}

} // namespace
