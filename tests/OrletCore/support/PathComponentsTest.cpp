/*
 * Runs a table of paths through trimming, splitting and joining, which work on the text alone.
 * Each path is taken apart with parent() and lastComponent() and put together again with
 * appending().
 */
#include "OrletCore/support/PathComponents.hpp"

#include <gtest/gtest.h>

namespace OrletCore {
namespace {

TEST(PathComponents, SplitsAndJoinsAtSlashes)
{
    struct Case {
        std::string_view path, trimmed, parent, last, rejoined;
    };
    // Trimming touches only the end, so /a//b keeps its double slash there but comes back as /a/b
    // once rejoined. The root is its own parent and has an empty last component.
    const Case cases[] = {
        {"/a/b", "/a/b", "/a", "b", "/a/b"},
        {"/a", "/a", "/", "a", "/a"},
        {"/", "/", "/", "", "/"},
        {"a", "a", "", "a", "a"},
        {"/a/b/", "/a/b", "/a", "b", "/a/b"},
        {"/a//b", "/a//b", "/a", "b", "/a/b"},
        {"//a", "//a", "/", "a", "/a"},
        {"//", "/", "/", "", "/"},
        {"a/b", "a/b", "a", "b", "a/b"},
        {"a/", "a", "", "a", "a"},
        {"", "", "", "", ""},
        {"/a/.", "/a/.", "/a", ".", "/a/."}, // bytes only: "." and ".." are names like any other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathComponents::trimmed(c.path), c.trimmed);
        EXPECT_EQ(PathComponents::parent(c.path), c.parent);
        EXPECT_EQ(PathComponents::lastComponent(c.path), c.last);
        // An empty parent must add no slash, or the relative path a would come back as /a.
        EXPECT_EQ(PathComponents::appending(PathComponents::parent(c.path), PathComponents::lastComponent(c.path)),
                  c.rejoined);
    }
    EXPECT_EQ(PathComponents::appending("/", "usr"), "/usr");
    EXPECT_EQ(PathComponents::appending("/a", "b"), "/a/b");
    EXPECT_EQ(PathComponents::appending("/a/", "b/c"), "/a/b/c");
    EXPECT_EQ(PathComponents::appending("", "b"), "b");
}

} // namespace
} // namespace OrletCore
