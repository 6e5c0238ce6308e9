/*
 * Checks which paths count as off limits, by three means: component names anywhere in a path,
 * entries under a given home folder, and lists of root folders. The first two are plain tables of
 * path text. The root lists are checked by index as well as by content, so reordering or inserting
 * an entry breaks these tests even when the set of protected places stays right.
 */
#include "OrletCore/paths/NeverTouch.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace OrletCore;

TEST(NeverTouch, ProtectedComponents)
{
    struct Case {
        const char* path;
        bool protectedInside;
    };
    // The ending of a whole component decides, wherever it stands in the path. The name
    // ".keychain" alone matches, "keychain" without the dot does not, and "notes.keychain.txt"
    // fails because the ending is not last. Case matters, while doubled and trailing slashes do
    // not.
    const Case cases[] = {
        {"/Users/ann/Pictures/Photos Library.photoslibrary/resources/x.jpg", true},
        {"/Users/ann/Library/Keychains/login.keychain-db", true},
        {"/Users/ann/notes.keychain.txt", false},
        {"/Users/ann/PHOTOS.PHOTOSLIBRARY", false},
        {"/Volumes/Disk/Backups.backupdb/2024/x", true},
        {"/a/b/c/Backups.backupdb", true},
        {"/x/.keychain", true},
        {"/x/old.backupbundle/", true},
        {"//x//y.keychain//", true},
        {"/x/keychain", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NeverTouch::hasProtectedComponent(c.path), c.protectedInside) << c.path;
}

TEST(NeverTouch, AppleOwnedEntries)
{
    struct Case {
        const char* path;
        bool owned;
    };
    // Only the entry directly below the container folder counts: "my.tool" is not owned although a
    // "com.apple.x" lies deeper inside it. The container folder itself is not owned either, and
    // "/Users/annie" is not taken for the home "/Users/ann".
    const Case cases[] = {
        {"/Users/ann/Library/Containers/com.apple.mail/Data/x", true},
        {"/Users/ann/Library/Group Containers/group.com.apple.notes", true},
        {"/Users/ann/Library/Containers/my.tool/Data/com.apple.x", false},
        {"/Users/ann/Library/Containers", false},
        {"/Users/ann/Library/Application Support/com.apple.sharedfilelist", true},
        {"/Users/ann/Library/Caches/com.apple.Safari", false},
        {"/Users/annie/Library/Containers/com.apple.mail", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NeverTouch::isAppleOwned(c.path, "/Users/ann"), c.owned) << c.path;
}

TEST(NeverTouch, RootsKeepTheirOrderResolveLinksAndKeepMissingPlaces)
{
    OrletTest::TempDir home;
    const std::string realPictures = home.makeFolder("elsewhere/pics");
    home.makeSymlink("Pictures", realPictures);
    home.makeFolder(".ssh");

    const auto roots = NeverTouch::roots(home.path(), home / "data");
    // The two extra entries are the places under the data folder. They sit between the two lists,
    // at indexes 23 and 24, so the Linux paths start at 25.
    ASSERT_EQ(roots.size(), NeverTouch::appleProtectedHomePaths.size() + 2 + NeverTouch::linuxProtectedHomePaths.size());
    EXPECT_EQ(roots[0], home / ".claude/projects") << "a place that does not exist stays under its plain name";
    EXPECT_EQ(roots[1], home / ".ssh");
    EXPECT_EQ(roots[3], home / ".Trash");
    EXPECT_EQ(roots[4], realPictures) << "a protected path that is a link gives its target";
    EXPECT_EQ(roots[22], home / "Library/Application Support/Microsoft Edge");
    EXPECT_EQ(roots[23], home / "data/Trash");
    EXPECT_EQ(roots[24], home / "data/Veltrane Orlet");
    EXPECT_EQ(roots[25], home / ".local/share/keyrings");
    EXPECT_EQ(roots.back(), home / ".config/microsoft-edge");
}

TEST(NeverTouch, RootsOfAnUnresolvableHomeUseItsStandardForm)
{
    // The home does not exist, so links cannot be resolved and the path is tidied as text: "."
    // goes and "ann/.." cancels out, leaving "/nonexistent-home/ann".
    const auto roots = NeverTouch::roots("/nonexistent-home/./ann/../ann", "/nonexistent-home/ann/.local/share");
    EXPECT_EQ(roots[1], "/nonexistent-home/ann/.ssh");
    EXPECT_EQ(NeverTouch::standardized("/a//b/./c/../d/"), "/a/b/d");
    // A ".." at the root has nothing to remove, so the root stays.
    EXPECT_EQ(NeverTouch::standardized("/.."), "/");
}

TEST(NeverTouch, SystemRootsListTheirOwnPlatformAfterTheOriginalNine)
{
    const auto& roots = NeverTouch::defaultSystemRoots();
    // The count is exact: nine entries at indexes 0 to 8, then fifteen from 9 to 23. Adding a root
    // means updating it.
    ASSERT_EQ(roots.size(), 24u);
    EXPECT_EQ(roots[0], "/System");
    EXPECT_EQ(roots[8], "/Volumes");
    EXPECT_EQ(roots[9], "/etc");
    EXPECT_EQ(roots.back(), "/mnt");
}

} // namespace
