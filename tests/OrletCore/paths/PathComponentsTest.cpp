/*
 * Checks how a path splits into parent and last component and how a name is joined on, using text
 * alone.
 */
#include "OrletCore/paths/PathComponents.hpp"

#include <gtest/gtest.h>

namespace OrletCore {
namespace {

TEST(PathComponents, SplitsAndJoinsAtSlashes)
{
    struct Case {
        std::string_view path, parent, last;
    };
    // Trailing and doubled slashes count as one separator, so "/a/b/" splits like "/a/b". A bare
    // name has an empty parent, while "/a" has "/".
    const Case cases[] = {
        {"/a/b", "/a", "b"}, {"/a", "/", "a"},   {"/", "/", ""},          {"a", "", "a"},
        {"/a/b/", "/a", "b"}, {"/a//b", "/a", "b"}, {"//a", "/", "a"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathComponents::parent(c.path), c.parent);
        EXPECT_EQ(PathComponents::lastComponent(c.path), c.last);
    }
    EXPECT_EQ(PathComponents::appending("/", "usr"), "/usr");
    EXPECT_EQ(PathComponents::appending("/a", "b"), "/a/b");
}

} // namespace
} // namespace OrletCore
