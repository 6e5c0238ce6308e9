/*
 * Checks the text for byte counts against fixed cases, against snprintf on random numbers and
 * under a locale with a decimal comma. Units are decimal, with no decimals up to MB, one for GB
 * and two for TB.
 */
#include "OrletCore/paths/ByteFormat.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {
using namespace OrletCore;

TEST(ByteFormat, UnitBoundaries)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'500, "2 KB"},       // the C library rounds ties to even: 1.5 → 2
        {2'500, "2 KB"},       // and 2.5 → 2
        {999'999, "1000 KB"},  // the unit is chosen before rounding
        {1'000'000, "1 MB"},
        {1'500'000'000, "1.5 GB"},
        {1'000'000'000, "1.0 GB"},
        {999'999'999'999, "1000.0 GB"},
        {2'000'000'000'000, "2.00 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744.07 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ByteFormat::string(c.bytes), c.text) << c.bytes;
}

TEST(ByteFormat, RoundsLikeTheCLibrary)
{
    std::mt19937_64 random(42);
    // Gives snprintf a decimal point, since the expected text would otherwise follow the locale.
    std::setlocale(LC_NUMERIC, "C");
    for (int i = 0; i < 20'000; ++i) {
        // The random shift spreads the values over all lengths, so small units turn up as well as
        // TB.
        const std::uint64_t n = random() >> (random() % 64);
        const double d = static_cast<double>(n);
        char expected[64];
        // The whole number chooses the unit before any division, so 999'999 stays in KB and
        // becomes 1000 KB.
        if (n <= 999) std::snprintf(expected, sizeof expected, "%llu B", static_cast<unsigned long long>(n));
        else if (n <= 999'999) std::snprintf(expected, sizeof expected, "%.0f KB", d / 1e3);
        else if (n <= 999'999'999) std::snprintf(expected, sizeof expected, "%.0f MB", d / 1e6);
        else if (n <= 999'999'999'999) std::snprintf(expected, sizeof expected, "%.1f GB", d / 1e9);
        else std::snprintf(expected, sizeof expected, "%.2f TB", d / 1e12);
        ASSERT_EQ(ByteFormat::string(n), expected) << n;
    }
}

TEST(ByteFormat, IgnoresADecimalCommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer.
    const std::string saved = previous ? previous : "C";
    // A failed call leaves the locale unchanged, so skipping here needs no restoring.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_EQ(std::string(probe), "1,5") << "the locale really uses a decimal comma";
    EXPECT_EQ(ByteFormat::string(1'500'000'000), "1.5 GB");
    EXPECT_EQ(ByteFormat::string(1'234'567'890'123), "1.23 TB");
    // The locale belongs to the whole process and would affect later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ByteFormat, SignedAndParts)
{
    EXPECT_EQ(ByteFormat::signedString(-1'500'000), "\u2212" "2 MB");
    EXPECT_EQ(ByteFormat::signedString(1'500), "2 KB");
    EXPECT_EQ(ByteFormat::signedString(0), "0 B");
    // The magnitude 9223372036854775808 does not fit int64_t, so negating the value as it is would
    // overflow.
    EXPECT_EQ(ByteFormat::signedString(std::numeric_limits<std::int64_t>::min()), "\u2212" "9223372.04 TB");
    EXPECT_EQ(ByteFormat::parts(1'500'000'000), (ByteFormat::Parts{"1.5", "GB"}));
    EXPECT_EQ(ByteFormat::parts(12), (ByteFormat::Parts{"12", "B"}));
}

} // namespace
