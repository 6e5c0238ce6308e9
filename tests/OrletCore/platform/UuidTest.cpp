/*
 * Checks the text form of random UUIDs and that a hundred of them all differ.
 */
#include "OrletCore/platform/Uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(Uuid, RandomVersionFourInUpperCaseText)
{
    // The fixed 4 is the version; 8, 9, A or B holds the variant bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = OrletCore::platform::randomUuid();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
