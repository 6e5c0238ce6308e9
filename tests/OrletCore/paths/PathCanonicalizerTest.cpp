/*
 * Checks the translation between the path a user sees and the same place under
 * "/System/Volumes/Data", driven by a text table passed to the constructor. Each table line holds
 * a visible path, a tab and a path relative to the data volume, and visiblePath and dataVolumePath
 * apply these mappings in opposite directions. Resolving links on disk and comparing paths by
 * component are tested here too.
 */
#include "OrletCore/paths/PathCanonicalizer.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace OrletCore;

TEST(PathCanonicalizer, VisibleAndDataVolumeForms)
{
    const PathCanonicalizer c("/Users\tUsers\n");
    struct Case {
        const char* path;
        const char* visible;
        const char* data;
    };
    // A mapping applies to whole components, so "/Usersx" is left alone in both directions. A path
    // already in the wanted form comes back unchanged, as does the bare data volume, which no
    // mapping covers.
    const Case cases[] = {
        {"/System/Volumes/Data/Users/ann/a.txt", "/Users/ann/a.txt", "/System/Volumes/Data/Users/ann/a.txt"},
        {"/System/Volumes/Data/Users", "/Users", "/System/Volumes/Data/Users"},
        {"/System/Volumes/Data/Usersx/a", "/System/Volumes/Data/Usersx/a", "/System/Volumes/Data/Usersx/a"},
        {"/System/Volumes/Data", "/System/Volumes/Data", "/System/Volumes/Data"},
        {"/Users/ann", "/Users/ann", "/System/Volumes/Data/Users/ann"},
        {"/Users", "/Users", "/System/Volumes/Data/Users"},
        {"/Usersx", "/Usersx", "/Usersx"},
    };
    for (const auto& x : cases) {
        EXPECT_EQ(c.visiblePath(x.path), x.visible) << x.path;
        EXPECT_EQ(c.dataVolumePath(x.path), x.data) << x.path;
    }
}

TEST(PathCanonicalizer, NestedMappingsTryTheLongerFirst)
{
    // The data path "A/B/x" fits both mappings, and the shorter one would give "/A/B/x" instead of
    // "/Deep/x". Both table orders are tried to show that length decides and not position.
    for (const char* table : {"/A\tA\n/Deep\tA/B\n", "/Deep\tA/B\n/A\tA\n"}) {
        const PathCanonicalizer c(table);
        EXPECT_EQ(c.visiblePath("/System/Volumes/Data/A/B/x"), "/Deep/x") << table;
        EXPECT_EQ(c.visiblePath("/System/Volumes/Data/A/C"), "/A/C") << table;
    }
}

TEST(PathCanonicalizer, TableParsing)
{
    using M = PathCanonicalizer::Mapping;
    EXPECT_EQ(PathCanonicalizer("/Users\tUsers\r\n").mappings(), PathCanonicalizer("/Users\tUsers\n").mappings());
    // A mapping holds the data-relative part first and the visible path second, the reverse of the
    // table line. A tab at the start of the line is skipped.
    EXPECT_EQ(PathCanonicalizer("\t/Users\tUsers").mappings(), (std::vector<M>{{"Users", "/Users"}}));
    // Each of these lines is dropped without an error: one has no tab, one has nothing after it,
    // one has a visible path that is not absolute, and one is blank.
    EXPECT_EQ(PathCanonicalizer("/NoTab\n/Empty\t\nRelative\tX\n\n").mappings(), std::vector<M>{});
    EXPECT_EQ(PathCanonicalizer("/A\tB\tC").mappings(), (std::vector<M>{{"B\tC", "/A"}})) << "a later tab stays";
    // Every kind of line break separates lines; equal lengths keep the table's order.
    EXPECT_EQ(PathCanonicalizer("/a\tX\v/b\tY\f/c\tZ\xC2\x85/d\tW\xE2\x80\xA8/e\tVV\xE2\x80\xA9/f\tU").mappings(),
              (std::vector<M>{{"VV", "/e"}, {"X", "/a"}, {"Y", "/b"}, {"Z", "/c"}, {"W", "/d"}, {"U", "/f"}}));
}

TEST(PathCanonicalizer, EmptyTableIsTheIdentityAndCanonicalResolves)
{
    OrletTest::TempDir dir;
    const std::string target = dir.makeFolder("real/folder");
    const std::string link = dir.makeSymlink("link", dir / "real");
    const PathCanonicalizer c("");
    EXPECT_EQ(c.visiblePath("/System/Volumes/Data/Users/x"), "/System/Volumes/Data/Users/x");
    EXPECT_EQ(c.dataVolumePath("/Users/x"), "/Users/x");
    // The link leads to "real", so the path walks to "real/folder", back up and down again, ending
    // at the target.
    EXPECT_EQ(c.canonical(link + "/folder/../folder"), target);
    EXPECT_EQ(c.canonical(dir / "missing"), std::nullopt);
    EXPECT_EQ(RealPath::resolve(link), dir / "real");
}

TEST(RealPath, IsInsideComparesWholeComponents)
{
    struct Case {
        const char* path;
        const char* root;
        bool inside;
    };
    // A root ending in a slash holds what lies below it but not the same path without the slash:
    // "/a/b" is inside "/a/", "/a" is not. The root "/" holds everything absolute here, itself
    // included.
    const Case cases[] = {
        {"/a/b", "/a", true}, {"/a", "/a", true},  {"/ab", "/a", false}, {"/a/b", "/a/", true},
        {"/a", "/a/", false}, {"/x", "/", true},   {"/", "/", true},     {"/A/b", "/a", false},
        {"/Cafe\xCC\x81/x", "/Caf\xC3\xA9", false}, // bytes are compared, not equivalence
    };
    for (const auto& c : cases) EXPECT_EQ(RealPath::isInside(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

} // namespace
