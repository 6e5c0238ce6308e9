/*
 * Checks that the peak resident size comes from the VmHWM line, in bytes, and is 0 when that line
 * gives no number.
 */
#include "OrletCore/platform/ProcessMemory.hpp"

#include <gtest/gtest.h>

namespace {
using OrletCore::platform::peakResidentBytesIn;

TEST(ProcessMemory, ReadsThePeakResidentFigure)
{
    // 1234 kB becomes 1263616 bytes.
    EXPECT_EQ(peakResidentBytesIn("Name:\tx\nVmPeak:\t  9000 kB\nVmHWM:\t    1234 kB\nVmRSS:\t 1000 kB\n"), 1234u * 1024);
    EXPECT_EQ(peakResidentBytesIn("Name:\tVmHWM: 5 kB\n"), 0u) << "only at the start of a line";
    EXPECT_EQ(peakResidentBytesIn("VmHWM:\tlots\n"), 0u);
    EXPECT_EQ(peakResidentBytesIn(""), 0u);
    EXPECT_GT(OrletCore::platform::peakResidentBytes(), 0u);
}

} // namespace
