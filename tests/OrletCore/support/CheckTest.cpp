/*
 * Pins down ORLET_CHECK: a false condition ends the process naming the condition's source text and
 * the message, a true one lets execution continue.
 */
#include "OrletCore/support/Check.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CheckDeathTest, StopsTheProcessAndSaysWhatFailed)
{
    const int index = 7;
    EXPECT_DEATH(ORLET_CHECK(index < 3, "node index out of range"),
                 "check failed: index < 3: node index out of range");
}

TEST(Check, PassingCheckDoesNothing)
{
    ORLET_CHECK(1 + 1 == 2, "arithmetic");
    SUCCEED();
}

} // namespace
