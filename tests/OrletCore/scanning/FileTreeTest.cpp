/*
 * Checks the finished file tree through its public queries. Small trees are written as path lists
 * for makeTree or built node by node with FileTreeBuilder, then finished, queried and in some
 * tests changed with remove(). Nodes are addressed by index in the order they were added, with the
 * root at 0, so many expected values are literal indices. A finished tree carries folder sums,
 * child order, hard-link owners and protection marks, and remove() has to keep them in step;
 * brokenInvariant checks the tree as a whole after such steps. Lookups go through find(), which
 * turns a miss into -1.
 */
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <random>

namespace {
using namespace OrletCore;
using OrletTest::brokenInvariant;
using OrletTest::makeTree;

// Used where firmlinks play no part: with it, a path on the data volume reads exactly as it was
// walked.
const PathCanonicalizer identity{""};
// One firmlink per line: the visible path, a tab, then the place relative to the data volume. With
// this table /System/Volumes/Data/Users/ann reads as /Users/ann.
const PathCanonicalizer firmlinks{"/Users\tUsers\n/Applications\tApplications\n"};

// Gives -1 for a miss because no node has that index. Accessors such as name() stop the process on
// -1, so a failed lookup passed straight on cannot pass for a real node.
std::int64_t find(const FileTree& tree, std::string_view path, const PathCanonicalizer& c = identity)
{
    return tree.indexOfPath(path, c).value_or(-1);
}

// --- Paths and names ---------------------------------------------------------------------------

TEST(FileTreePaths, RootSlashJoinsWithOneSlash)
{
    // A root that already ends in a slash must not gain a second one when a child is joined: the
    // result is "/Applications", not "//Applications".
    const FileTree tree = makeTree("/", {{.path = "Applications", .flags = NodeFlags::folder}});
    EXPECT_EQ(tree.name(0), "/");
    EXPECT_EQ(tree.walkedPath(0), "/");
    EXPECT_EQ(tree.walkedPath(1), "/Applications");
    EXPECT_EQ(find(tree, "/Applications"), 1);
    EXPECT_EQ(find(tree, "/"), 0);
}

TEST(FileTreePaths, RootNameIsTheLastComponent)
{
    // The trailing slash is dropped before the last component is taken; otherwise the name would
    // come out empty.
    EXPECT_EQ(makeTree("/Volumes/Backup/", {}).name(0), "Backup");
    EXPECT_EQ(makeTree("/Volumes/Backup", {}).name(0), "Backup");
}

TEST(FileTreePaths, WalkedAndVisiblePathsOfTheDataVolume)
{
    // One listed path makes three nodes below the root, since the folders Users and ann are added
    // on the way to Movies.
    const FileTree tree = makeTree("/System/Volumes/Data", {{.path = "Users/ann/Movies", .flags = NodeFlags::folder}});
    const std::int64_t movies = find(tree, "/System/Volumes/Data/Users/ann/Movies");
    // Stops here on a miss, because path queries on -1 would end the whole test process instead of
    // failing this one test.
    ASSERT_GT(movies, 0);
    EXPECT_EQ(tree.walkedPath(movies), "/System/Volumes/Data/Users/ann/Movies");
    EXPECT_EQ(tree.path(movies, firmlinks), "/Users/ann/Movies");
    EXPECT_EQ(tree.path(movies, identity), "/System/Volumes/Data/Users/ann/Movies");
}

TEST(FileTreePaths, InvalidNamesAreDecodedWithReplacement)
{
    // The byte FF cannot occur in valid UTF-8. nameBytes() returns it as stored, while name() and
    // walkedPath() show U+FFFD, the three bytes EF BF BD, in its place.
    const FileTree tree = makeTree("/r", {{.path = "bad\xFFname"}});
    EXPECT_EQ(tree.nameBytes(1), "bad\xFFname");
    EXPECT_EQ(tree.name(1), "bad\xEF\xBF\xBDname");
    EXPECT_EQ(tree.walkedPath(1), "/r/bad\xEF\xBF\xBDname");
    EXPECT_EQ(find(tree, "/r/bad\xEF\xBF\xBDname"), 1); // the walked path finds its node again
}

TEST(FileTreePaths, LongNamesAreCutTo65535Bytes)
{
    FileTreeBuilder builder("/r");
    builder.addRoot({.flags = NodeFlags::folder});
    // 65,535 is the largest length that fits in 16 bits, so the last 4,465 of these 70,000 bytes
    // are cut off. The recorded length and the stored bytes must agree on the cut.
    builder.addFile(0, std::string(70'000, 'n'), 1);
    const FileTree tree = std::move(builder).finish();
    EXPECT_EQ(tree.nameLength()[1], 65'535);
    EXPECT_EQ(tree.nameBytes(1).size(), 65'535u);
}

// --- Lookup by path ----------------------------------------------------------------------------

TEST(FileTreeLookup, SlashesAndMissingComponents)
{
    const FileTree tree = makeTree("/r", {{.path = "a/b", .flags = NodeFlags::folder}, {.path = "a/c"}});
    // Index 2, because the parent folder "a" is added first and takes index 1.
    const std::int64_t b = 2;
    ASSERT_EQ(tree.walkedPath(b), "/r/a/b");
    const struct {
        const char* path;
        std::int64_t expected;
    } cases[] = {
        {"/r", 0},         {"/r/", 0},         {"/r//", 0},   {"/r/a//b/", b}, {"/r/a/b", b},
        {"/r/a/missing", -1}, {"/r/a/b/deeper", -1}, {"/rr/a", -1}, {"/elsewhere", -1}, {"r/a", -1},
    };
    // Repeated and trailing slashes count as one separator. The root must match up to a component
    // boundary, so "/rr/a" is not taken as lying under "/r", and a path without a leading slash
    // finds nothing.
    for (const auto& c : cases) EXPECT_EQ(find(tree, c.path), c.expected) << c.path;
}

TEST(FileTreeLookup, CanonicallyEquivalentNamesMatchAndExactBytesWin)
{
    // Both spell the same word: the first ends in "e" followed by the combining accent U+0301, the
    // second in the single character U+00E9. They are canonically equivalent but differ in bytes.
    const std::string decomposed = "caf" "e\xCC\x81", precomposed = "caf\xC3\xA9";
    {
        // With one candidate, either spelling has to reach it, so names that differ in bytes still
        // need a normalised comparison.
        const FileTree tree = makeTree("/r", {{.path = decomposed}});
        EXPECT_EQ(find(tree, "/r/" + precomposed), 1);
        EXPECT_EQ(find(tree, "/r/" + decomposed), 1);
    }
    // Two siblings that differ only in normalisation: each spelling finds its own, whichever is
    // listed first.
    const FileTree tree = makeTree("/r", {{.path = decomposed, .allocated = 10}, {.path = precomposed, .allocated = 20}});
    // Children are listed largest first, so the precomposed name (20) stands before the decomposed
    // one (10). Looking up the decomposed spelling must therefore pass over an equivalent sibling
    // and settle on the exact bytes.
    ASSERT_EQ(tree.children(0).front(), 2u);
    EXPECT_EQ(find(tree, "/r/" + decomposed), 1);
    EXPECT_EQ(find(tree, "/r/" + precomposed), 2);
    // A sign whose canonical form is plain ASCII (KELVIN SIGN is K).
    const FileTree kelvin = makeTree("/r", {{.path = "\xE2\x84\xAA"}});
    // The query is pure ASCII but the stored name is not, so an ASCII query alone is no reason to
    // skip normalisation.
    EXPECT_EQ(find(kelvin, "/r/K"), 1);
}

TEST(FileTreeLookup, EveryFormOfTheRoot)
{
    // Scanned through a symbolic link into the data volume.
    FileTreeBuilder builder("/System/Volumes/Data/Users/ann", "/home/ann-link");
    // The builder was given two roots: the real path that was walked and the path the scan was
    // asked for. Lookups accept either one, as well as the visible form of the real path.
    builder.addRoot({.flags = NodeFlags::folder});
    builder.addFolder(0, "Movies");
    const FileTree tree = std::move(builder).finish();
    EXPECT_EQ(find(tree, "/System/Volumes/Data/Users/ann/Movies", firmlinks), 1); // walked path
    EXPECT_EQ(find(tree, "/Users/ann/Movies", firmlinks), 1);                     // visible path
    EXPECT_EQ(find(tree, "/home/ann-link/Movies", firmlinks), 1);                 // as requested
    EXPECT_EQ(find(tree, "/home/ann-link", firmlinks), 0);
    EXPECT_EQ(find(tree, "/Users/ann/Movies", identity), -1); // no firmlink, no visible form
}

TEST(FileTreeLookup, TheFirstMatchingRootDecidesEvenWhenItsDescentFails)
{
    // /x/y was a link to /x: the requested root lies inside the real one.
    FileTreeBuilder builder("/x", "/x/y");
    builder.addRoot({.flags = NodeFlags::folder});
    builder.add(0, {.name = "y", .flags = NodeFlags::symlink});
    builder.addFile(0, "z", 1);
    const FileTree tree = std::move(builder).finish();
    EXPECT_EQ(find(tree, "/x/y/z"), -1); // "y/z" under /x, never "z" under /x/y
    EXPECT_EQ(find(tree, "/x/z"), 2);
}

TEST(FileTreeLookup, EmptyTreeFindsNothing)
{
    // Constructed directly, without a builder, this tree has no nodes at all, not even a root.
    // Index 0 then equals count(), which children() answers with an empty list.
    const FileTree tree("/r");
    EXPECT_EQ(tree.count(), 0);
    EXPECT_EQ(find(tree, "/r"), -1);
    EXPECT_TRUE(tree.children(0).empty());
}

// --- Scan match and minutes --------------------------------------------------------------------

TEST(FileTreeMinutes, RoundTowardNegativeInfinityAndClamp)
{
    // Division has to round down, not toward zero: -61 seconds is minute -2, and -1 second is
    // minute -1 rather than 0. The two extremes give quotients far outside 32 bits and must stop
    // at the limits instead of wrapping.
    const struct {
        std::int64_t seconds;
        std::int32_t minutes;
    } cases[] = {
        {0, 0}, {59, 0}, {60, 1}, {-1, -1}, {-60, -1}, {-61, -2},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(minutesSince1970(c.seconds), c.minutes) << c.seconds;
}

TEST(FileTreeMinutes, ModifiedDateIsMinutesTimesSixtyAndSaturates)
{
    using namespace std::chrono;
    // The third value times sixty is about 129 billion seconds. A clock that counts nanoseconds in
    // 64 bits ends near 9.2 billion, so the conversion has to limit the value before it
    // multiplies.
    const FileTree tree = makeTree("/r", {{.path = "a", .modifiedMinutes = -1},
                                          {.path = "b", .modifiedMinutes = 28'000'000},
                                          {.path = "c", .modifiedMinutes = std::numeric_limits<std::int32_t>::max()}});
    EXPECT_EQ(tree.modified(1), system_clock::time_point(seconds(-60)));
    EXPECT_EQ(tree.modified(2), system_clock::time_point(minutes(28'000'000)));
    EXPECT_GT(tree.modified(3), tree.modified(2)); // beyond the clock's range: the latest date, not a wrap
}

TEST(FileTreeScanMatch, ComparesInodeDeviceMinuteAndFileLength)
{
    // Gives nodes 1 to 4 in the order added: a file, a folder, a file from before 1970 and one
    // from the year 2300. The file's allocated and logical sizes differ on purpose, 4096 against
    // 100, so the cases show that the stamp's size is compared with the logical length.
    const auto tree = [] {
        FileTreeBuilder b("/r");
        b.addRoot({.flags = NodeFlags::folder, .inode = 2});
        b.setDevice(7);
        b.add(0, {.name = "f", .allocated = 4096, .logical = 100, .modifiedMinutes = 1000, .inode = 11});
        b.add(0, {.name = "d", .flags = NodeFlags::folder, .logical = 0, .modifiedMinutes = 1000, .inode = 12});
        b.add(0, {.name = "old", .logical = 5, .modifiedMinutes = -1, .inode = 13});
        b.add(0, {.name = "2300", .logical = 5, .modifiedMinutes = 173'563'200, .inode = 14});
        return std::move(b).finish();
    }();
    // Builds what a fresh look at the file would report. The time is a pair of seconds and
    // nanoseconds, with the nanoseconds counting forward even before 1970: {-1, 999'999'999} is
    // one nanosecond before it.
    const auto stamp = [](std::uint64_t device, std::uint64_t inode, std::uint64_t size, FileTime modified) {
        return FileStamp{.identity = {device, inode}, .size = size, .modified = modified};
    };
    // The tree keeps whole minutes, so a stamp matches anywhere within its minute: 1000 * 60 + 59
    // seconds still falls in minute 1000, while 1001 * 60 does not. Minute 173'563'200 is about
    // 10.4 billion seconds, more than a signed 64-bit count of nanoseconds can hold.
    constexpr std::int64_t minute = 60;
    const struct {
        const char* what;
        std::int64_t node;
        FileStamp stamp;
        bool matches;
    } cases[] = {
        {"unchanged file", 1, stamp(7, 11, 100, {1000 * minute, 0}), true},
        {"touched within the minute", 1, stamp(7, 11, 100, {1000 * minute + 59, 999'999'999}), true},
        {"next minute", 1, stamp(7, 11, 100, {1001 * minute, 0}), false},
        {"length changed", 1, stamp(7, 11, 101, {1000 * minute, 0}), false},
        {"other inode", 1, stamp(7, 99, 100, {1000 * minute, 0}), false},
        {"other device", 1, stamp(8, 11, 100, {1000 * minute, 0}), false},
        {"folder ignores size", 2, stamp(7, 12, 123'456, {1000 * minute, 5}), true},
        {"one nanosecond before 1970 is minute -1", 3, stamp(7, 13, 5, {-1, 999'999'999}), true},
        {"1970 itself is minute 0", 3, stamp(7, 13, 5, {0, 0}), false},
        {"a minute in 2300", 4, stamp(7, 14, 5, {173'563'200 * minute + 30, 0}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(tree.matchesScan(c.node, c.stamp), c.matches) << c.what;

    FileTreeBuilder unknown("/r"); // the root could not be examined: device 0 accepts any device
    unknown.addRoot({.flags = NodeFlags::folder});
    unknown.add(0, {.name = "f", .logical = 1, .inode = 5});
    // Device 12345 is accepted because setDevice() was not called. Inode, length and minute still
    // have to agree; the default stamp time is minute 0, as is the node's.
    EXPECT_TRUE(std::move(unknown).finish().matchesScan(1, stamp(12345, 5, 1, {})));
}

// --- Index discipline --------------------------------------------------------------------------

TEST(FileTreeDeathTest, BadIndicesStopTheProcess)
{
    FileTree tree = makeTree("/r", {{.path = "a/b"}});
    // Three nodes exist, the root, "a" and "a/b", so n is the first index past the end. Each
    // EXPECT_DEATH runs its statement in a child process and matches the message, which leaves
    // this process and its tree intact for the next line.
    const std::int64_t n = tree.count();
    EXPECT_DEATH(tree.allocated(n), "out of range");
    EXPECT_DEATH(tree.name(-1), "out of range");
    EXPECT_DEATH(tree.flags(n), "out of range");
    EXPECT_DEATH(tree.parent(-1), "out of range");
    EXPECT_DEATH(tree.matchesScan(n, FileStamp{}), "out of range");
    EXPECT_DEATH(tree.isAttached(n), "out of range");
    EXPECT_DEATH(tree.children(-1), "negative");
    EXPECT_DEATH(tree.containsProtectedData(-1), "out of range");
    // Cut down to 32 bits, this index would become 0 and quietly name the root, so the range must
    // be checked before any narrowing.
    EXPECT_DEATH(tree.isAlias(std::int64_t{1} << 32), "out of range");
    EXPECT_DEATH(tree.walkedPath(n), "out of range");
    // Runs in the test process itself, so both checks below see the change. The indices remain
    // valid, but the way up from them no longer reaches the root and no path can be given.
    tree.remove({1});
    EXPECT_DEATH(tree.walkedPath(2), "detached"); // below a detached folder
    EXPECT_DEATH(tree.path(1, identity), "detached");
}

TEST(FileTreeIndices, LenientQueries)
{
    const FileTree tree = makeTree("/r", {{.path = "f", .allocated = 1}});
    // These queries have a lenient range: children() takes an index at the end of the tree, and
    // the two flag queries answer false past it, here up to the largest 32-bit value. Negative
    // indices still stop the process, as BadIndicesStopTheProcess shows.
    EXPECT_TRUE(tree.children(tree.count()).empty());
    EXPECT_TRUE(tree.children(1).empty()); // a file
    EXPECT_FALSE(tree.containsProtectedData(4'294'967'295));
    EXPECT_FALSE(tree.isAlias(tree.count() + 10));
    EXPECT_EQ(tree.name(0), "r");
}

TEST(FileTreeIndices, StrayKindReadsAsOther)
{
    const FileTree tree = makeTree("/r", {{.path = "x.mov"}});
    EXPECT_EQ(tree.kind(1), FileKind::video);
    FileTreeBuilder b("/r");
    b.addRoot({.flags = NodeFlags::folder});
    // The cast puts a number into the column that is no known kind. The raw column keeps the 9,
    // while kind() maps it to other, so callers can switch over the result without meeting a stray
    // value.
    b.add(0, {.name = "x", .kind = static_cast<FileKind>(9)});
    const FileTree stray = std::move(b).finish();
    EXPECT_EQ(stray.kinds()[1], 9);
    EXPECT_EQ(stray.kind(1), FileKind::other);
}

// --- Finalising --------------------------------------------------------------------------------

constexpr std::uint64_t MB = 1'000'000;

// Two names of one file, inode 77, plus an unrelated file of 1 MB. The name that sorts later is
// listed first, so choosing the owner by index would give a different result from choosing it by
// path.
FileTree hardLinkTree()
{
    return makeTree("/r", {{.path = "b/y", .allocated = 10 * MB, .inode = 77, .links = 2},
                           {.path = "a/x", .allocated = 10 * MB, .inode = 77, .links = 2},
                           {.path = "c", .allocated = 1 * MB}});
}

TEST(FileTreeFinalize, HardLinkGroupIsCountedOnceOnTheSmallestPath)
{
    const FileTree tree = hardLinkTree();
    const std::int64_t x = find(tree, "/r/a/x"), y = find(tree, "/r/b/y");
    ASSERT_LT(y, x); // b/y was listed first: the owner is chosen by path, not by index
    EXPECT_EQ(tree.allocated(x), 10 * MB);
    EXPECT_FALSE(tree.flags(x).contains(NodeFlags::linkCountedElsewhere));
    EXPECT_EQ(tree.allocated(y), 0u);
    EXPECT_TRUE(tree.flags(y).contains(NodeFlags::linkCountedElsewhere));
    // The group adds its 10 MB once: 10 + 1 = 11, where plain summing would give 21.
    EXPECT_EQ(tree.allocated(0), 11 * MB);
    EXPECT_EQ(tree.hardLinkSizes().at(77), 10 * MB);
    // Members are listed by ascending index and include the owner as well as the names counted
    // elsewhere.
    EXPECT_EQ(tree.hardLinkMembers().at(77), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(y),
                                                                          static_cast<std::uint32_t>(x)}));
    EXPECT_EQ(brokenInvariant(tree), "");
}

// Which entries below the root share a file through hard links, as the tree is made and as it
// loses members.
TEST(FileTreeFinalize, TopLevelEntriesSharingHardLinks)
{
    // Inode 5 joins a and b, inode 6 stays within c, and inode 7 joins the file d with the folder
    // e.
    FileTree tree = makeTree("/r", {{.path = "a/x", .allocated = 8, .inode = 5, .links = 3},
                                    {.path = "b/y", .allocated = 8, .inode = 5, .links = 3},
                                    {.path = "b/z", .allocated = 8, .inode = 5, .links = 3},
                                    {.path = "c/p", .allocated = 4, .inode = 6, .links = 2},
                                    {.path = "c/q/r", .allocated = 4, .inode = 6, .links = 2},
                                    {.path = "d", .allocated = 2, .inode = 7, .links = 2},
                                    {.path = "e/f", .allocated = 2, .inode = 7, .links = 2}});
    // Captures the tree by reference, so calling it again after remove() reads the new state. The
    // names are sorted because children come largest first, and the check should not depend on
    // sizes.
    const auto sharing = [&] {
        std::string marked;
        for (const std::uint32_t top : tree.children(0))
            if (tree.sharesHardLinksWithAnotherTopLevelEntry(top)) marked += tree.name(top);
        std::sort(marked.begin(), marked.end());
        return marked;
    };
    EXPECT_EQ(sharing(), "abde") << "links within one entry (c) mark nothing; a file below the root marks itself";
    // The question applies to direct children of the root, so the root itself and the deeper a/x
    // answer false, although a/x is a member of a shared group.
    EXPECT_FALSE(tree.sharesHardLinksWithAnotherTopLevelEntry(0));
    EXPECT_FALSE(tree.sharesHardLinksWithAnotherTopLevelEntry(find(tree, "/r/a/x")));
    tree.remove({find(tree, "/r/a")});
    EXPECT_EQ(sharing(), "de") << "b's links now stay within b";
}

TEST(FileTreeFinalize, OwnerIsTheSmallestWholePathByteOrder)
{
    // The owner is chosen by the bytes of the whole walked path, where the "/" between names
    // takes part: "a-b/x" sorts before "a/b" ('-' < '/'), "a/x" before "ab" ('/' < 'b').
    struct Case {
        const char* first;  // listed first
        const char* second;
        const char* owner;
    };
    const Case cases[] = {
        {"a/b", "a-b/x", "a-b/x"},
        {"ab", "a/x", "a/x"},
        {"dx/y", "d/x", "d/x"},
        {"d/x", "d!/y", "d!/y"},
        {"same/x", "same/x2", "same/x"},
        {"z/\xEF\xBF\xBE", "z/\xFF", "z/\xFF"}, // an undecodable byte compares as U+FFFD (EF BF BD)
    };
    // The first five pairs turn on how one byte compares with the slash, or on one path being a
    // prefix of the other. In the last pair the raw byte FF would sort after EF BF BE, but its
    // decoded form EF BF BD sorts before it.
    for (const auto& c : cases) {
        const FileTree tree = makeTree("/r", {{.path = c.first, .allocated = 4096, .inode = 5, .links = 2},
                                              {.path = c.second, .allocated = 4096, .inode = 5, .links = 2}});
        // Finds the expected owner by path, since its index differs from case to case. It must
        // hold the full size and lack the flag that its partner carries.
        const std::int64_t owner = find(tree, std::string("/r/") + c.owner);
        EXPECT_EQ(tree.allocated(owner), 4096u) << c.first << " | " << c.second;
        EXPECT_FALSE(tree.flags(owner).contains(NodeFlags::linkCountedElsewhere)) << c.owner;
    }
}

TEST(FileTreeFinalize, LinkWhoseOtherNamesLieOutsideKeepsItsSize)
{
    // The link count of 3 says that other names exist, but only one file with this inode is in the
    // tree. Without a second file there is no group, so the size stays where it is and no flag is
    // set.
    const FileTree tree = makeTree("/r", {{.path = "only", .allocated = 5 * MB, .inode = 9, .links = 3},
                                          {.path = "dir", .flags = NodeFlags::folder, .inode = 9, .links = 3}});
    EXPECT_EQ(tree.allocated(1), 5 * MB);
    EXPECT_TRUE(tree.flags(1).empty());
    EXPECT_TRUE(tree.hardLinkSizes().empty()); // folders never join a group
    EXPECT_EQ(tree.allocated(0), 5 * MB);
}

TEST(FileTreeFinalize, ProtectedContainersMarkThemselvesAndTheirFolders)
{
    const FileTree tree = makeTree("/r", {{.path = "Pictures/Photos Library.photoslibrary/db", .allocated = 1},
                                          {.path = "Library/Keychains/login.keychain-db", .allocated = 1},
                                          {.path = "Other/.Keychain", .allocated = 1},
                                          {.path = "Other/plain", .allocated = 1}});
    // The mark travels upward from the container through its folders to the root, but not down:
    // the library and Pictures are marked, the db file inside the library is not. A keychain file
    // carries the mark itself.
    const auto marked = [&](const char* p) { return tree.containsProtectedData(find(tree, p)); };
    EXPECT_TRUE(marked("/r"));
    EXPECT_TRUE(marked("/r/Pictures"));
    EXPECT_TRUE(marked("/r/Pictures/Photos Library.photoslibrary"));
    EXPECT_FALSE(marked("/r/Pictures/Photos Library.photoslibrary/db"));
    EXPECT_TRUE(marked("/r/Library/Keychains/login.keychain-db"));
    EXPECT_TRUE(marked("/r/Library/Keychains"));
    EXPECT_FALSE(marked("/r/Other"));
    EXPECT_FALSE(marked("/r/Other/.Keychain"));
    EXPECT_FALSE(makeTree("/r/x.keychain", {}).containsProtectedData(0)); // the root's own name is not tested
}

TEST(FileTreeFinalize, ChildrenLargestFirstEqualSizesInListingOrder)
{
    // The folder d has no size of its own and is placed by the 7 it gets from d/f, between 9 and
    // the three fives. That makes six nodes below the root and 9 + 7 + 5 + 5 + 5 = 31.
    const FileTree tree = makeTree("/r", {{.path = "s1", .allocated = 5}, {.path = "big", .allocated = 9},
                                          {.path = "s2", .allocated = 5}, {.path = "d/f", .allocated = 7},
                                          {.path = "s3", .allocated = 5}});
    std::vector<std::string> order;
    for (const std::uint32_t c : tree.children(0)) order.push_back(tree.name(c));
    EXPECT_EQ(order, (std::vector<std::string>{"big", "d", "s1", "s2", "s3"}));
    EXPECT_EQ(tree.descendantCount(0), 6);
    EXPECT_EQ(tree.allocated(0), 31u);
    EXPECT_EQ(brokenInvariant(tree), "");
}

// Sizes too large to share 64 bits with the children's positions take another way to the same order.
TEST(FileTreeFinalize, ChildrenOrderHoldsForHugeSizesToo)
{
    // Three sizes of about 2^61 add up to less than 2^63, so the root's sum still fits while each
    // single size needs 62 bits.
    constexpr std::uint64_t huge = std::uint64_t{1} << 61;
    const FileTree tree = makeTree("/r", {{.path = "a", .allocated = huge}, {.path = "b", .allocated = 5},
                                          {.path = "c", .allocated = huge}, {.path = "d/x", .allocated = 3},
                                          {.path = "d/y", .allocated = 9}, {.path = "d/z", .allocated = 3},
                                          {.path = "e", .allocated = huge + 1}});
    const auto names = [&](std::int64_t folder) {
        std::vector<std::string> order;
        for (const std::uint32_t c : tree.children(folder)) order.push_back(tree.name(c));
        return order;
    };
    // e leads by a single byte, which would be lost if sizes were rounded to make room for
    // positions. a and c tie and keep their listing order, and d comes before b with 9 + 3 + 3 =
    // 15 against 5.
    EXPECT_EQ(names(0), (std::vector<std::string>{"e", "a", "c", "d", "b"}));
    EXPECT_EQ(names(find(tree, "/r/d")), (std::vector<std::string>{"y", "x", "z"}));
    EXPECT_EQ(brokenInvariant(tree), "");
}

// A tree large enough to be finished on several threads, with folders hung anywhere above them,
// so that sums and child lists cross between the threads' shares at every depth.
TEST(FileTreeFinalize, LargeScatteredTreesFinishAsOnOneThread)
{
    // The fixed seed builds the same tree on each run, so a failure can be repeated.
    std::mt19937 random(7);
    FileTreeBuilder b("/r");
    b.addRoot({.flags = NodeFlags::folder});
    // Starts with the root, so there is always a folder to pick from. With a single entry the
    // remainder below is taken by 1 and gives index 0, so the subtraction cannot go below zero.
    std::vector<std::int64_t> folders{0};
    constexpr int nodes = 400'000;
    b.reserve(nodes, nodes * 2);
    for (int k = 1; k < nodes; ++k) {
        // Mostly the newest folders, as a walk lists them, now and then any folder at all.
        const std::size_t pick = random() % 8 == 0 ? random() % folders.size()
                                                   : folders.size() - 1 - random() % std::min<std::size_t>(folders.size(), 4);
        if (random() % 5 == 0)
            folders.push_back(b.addFolder(folders[pick], "d"));
        else
            b.addFile(folders[pick], "f", 4096 * (random() % 64));
    }
    const FileTree tree = std::move(b).finish();
    // Guards the purpose of the test: should the threshold rise above this size, the tree would be
    // finished without threads and the checks after it would prove nothing about them.
    ASSERT_GE(static_cast<std::size_t>(tree.count()), FileTree::parallelNodes);
    // The loop adds nodes 1 to 399,999, all of them somewhere below the root.
    EXPECT_EQ(tree.descendantCount(0), nodes - 1);
    EXPECT_EQ(brokenInvariant(tree), "");
}

// Large groups take another way to the same order: ties, shared low bits and wide sizes alike.
TEST(FileTreeFinalize, LargeGroupsOrderAsSmallOnesDo)
{
    const struct {
        const char* what;
        std::uint64_t (*size)(int k);
    } cases[] = {
        {"all equal", [](int) { return std::uint64_t{4096}; }},
        {"whole blocks with ties", [](int k) { return std::uint64_t{4096} * static_cast<std::uint64_t>(k * 7 % 13); }},
        {"odd sizes", [](int k) { return static_cast<std::uint64_t>(k * 7919 % 1009); }},
        {"one far larger", [](int k) { return k == 150 ? std::uint64_t{1} << 40 : static_cast<std::uint64_t>(k % 3) << 20; }},
    };
    // 300 children each. The second case has just 13 distinct sizes, so ties are frequent. In the
    // third the sizes are all different, because 1009 is prime and does not divide 7919. In the
    // last, sizes are 0, 1 or 2 times 2^20 except for one of 2^40, so the low 20 bits are equal
    // throughout.
    for (const auto& c : cases) {
        FileTreeBuilder b("/r");
        b.addRoot({.flags = NodeFlags::folder});
        for (int k = 0; k < 300; ++k) b.addFile(0, "f" + std::to_string(k), c.size(k));
        const FileTree tree = std::move(b).finish();
        EXPECT_EQ(brokenInvariant(tree), "") << c.what;
    }
}

TEST(FileTreeFinalize, OneNodeTrees)
{
    // Here the scanned root is itself a file, so the size, the kind and the name's extension all
    // belong to node 0.
    FileTreeBuilder file("/r/movie.mov");
    file.addRoot({.allocated = 8192, .logical = 8000, .linkCount = 2});
    const FileTree tree = std::move(file).finish();
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(tree.allocated(0), 8192u);
    EXPECT_EQ(tree.kind(0), FileKind::video);
    // There is one entry more than there are nodes, so even a single node has a start and an end;
    // both are 0 as the child list is empty.
    EXPECT_EQ(tree.childStart(), (TreeColumn<std::uint32_t>{0, 0}));
    EXPECT_TRUE(tree.children(0).empty());
    EXPECT_EQ(brokenInvariant(tree), "");
}

// --- Detaching ---------------------------------------------------------------------------------

TEST(FileTreeRemove, DetachedOwnerHandsTheGroupToAnAttachedMember)
{
    FileTree tree = hardLinkTree();
    const std::int64_t x = find(tree, "/r/a/x"), y = find(tree, "/r/b/y");
    // Taking out the owner must not lose the group's size: y, still attached, goes from 0 to 10 MB
    // and drops its flag, and the root stays at 11 MB.
    tree.remove({x});
    EXPECT_FALSE(tree.isAttached(x));
    EXPECT_EQ(tree.allocated(y), 10 * MB);
    EXPECT_FALSE(tree.flags(y).contains(NodeFlags::linkCountedElsewhere));
    EXPECT_EQ(tree.allocated(x), 10 * MB); // the detached member keeps what it had
    EXPECT_EQ(tree.allocated(0), 11 * MB);
    EXPECT_EQ(brokenInvariant(tree), "");

    // With no member left attached, the 10 MB leave the root and only c's 1 MB remains. The
    // group's recorded size is kept even so.
    tree.remove({y});
    EXPECT_EQ(tree.allocated(0), 1 * MB);
    EXPECT_EQ(tree.allocated(y), 10 * MB);
    EXPECT_EQ(tree.hardLinkSizes().at(77), 10 * MB);
    EXPECT_EQ(brokenInvariant(tree), "");
}

TEST(FileTreeRemove, DetachedSubtreeKeepsItsOwnPicture)
{
    FileTree tree = makeTree("/r", {{.path = "d/e/f", .allocated = 3}, {.path = "d/g", .allocated = 4},
                                    {.path = "h", .allocated = 5}});
    const std::int64_t d = find(tree, "/r/d"), e = find(tree, "/r/d/e"), f = find(tree, "/r/d/e/f"),
                       h = find(tree, "/r/h");
    // Before this the root holds 12 and d holds 7. Taking out e subtracts its 3 from each folder
    // above it, giving 9 and 4, but leaves e's own sum alone.
    tree.remove(std::vector<std::int64_t>{e});
    EXPECT_EQ(tree.allocated(0), 9u);
    EXPECT_EQ(tree.allocated(d), 4u);
    EXPECT_EQ(tree.children(d).size(), 1u);
    ASSERT_EQ(tree.children(e).size(), 1u); // the detached folder still lists its own children
    EXPECT_EQ(tree.children(e)[0], f);
    EXPECT_EQ(tree.allocated(e), 3u);
    EXPECT_FALSE(tree.isAttached(e));
    EXPECT_FALSE(tree.isAttached(f));
    EXPECT_TRUE(tree.isAttached(d));
    EXPECT_TRUE(tree.isAttached(h));
    EXPECT_EQ(tree.name(f), "f"); // node data stays readable
    // Lookup walks down from the root through the child lists, so a detached folder can no longer
    // be reached by its path.
    EXPECT_EQ(find(tree, "/r/d/e"), -1);
    EXPECT_EQ(brokenInvariant(tree), "");

    // The link between f and e is cut as well: f loses its parent, and e's sum drops from 3 to 0
    // although e is itself detached.
    tree.remove({f}); // below a detached node: still a change
    EXPECT_FALSE(tree.parent(f).has_value());
    EXPECT_EQ(tree.allocated(e), 0u);
    EXPECT_EQ(brokenInvariant(tree), "");
}

TEST(FileTreeRemove, IgnoredIndicesChangeNothing)
{
    FileTree tree = makeTree("/r", {{.path = "a", .allocated = 1}, {.path = "b", .allocated = 2}});
    // Detaches node 2 first, so that the list below can include an index that is already gone.
    tree.remove({2});
    // These are copies, not references; a reference would change along with the tree and make the
    // comparisons below meaningless.
    const TreeColumn<std::uint32_t> parents = tree.parentIndex(), list = tree.childList();
    const TreeColumn<std::uint64_t> sizes = tree.allocatedBytes();
    tree.remove({});
    // The root, a negative index, two past the end and an already detached node. remove() skips
    // them, whereas most queries stop the process on a negative index.
    tree.remove({0, -1, tree.count(), tree.count() + 100, 2});
    EXPECT_EQ(tree.parentIndex(), parents);
    EXPECT_EQ(tree.childList(), list);
    EXPECT_EQ(tree.allocatedBytes(), sizes);
}

TEST(FileTreeValue, ClonesAreIndependent)
{
    FileTree original = makeTree("/r", {{.path = "a", .allocated = 1}, {.path = "b", .allocated = 2}});
    // Copying is spelled out with clone(). Removing node 1 from the copy lowers its sum from 3 to
    // 2, and the original must keep both the node and its 3.
    FileTree copy = original.clone();
    copy.remove({1});
    EXPECT_TRUE(original.isAttached(1));
    EXPECT_EQ(original.allocated(0), 3u);
    EXPECT_EQ(copy.allocated(0), 2u);
    FileTree moved = std::move(original);
    EXPECT_EQ(moved.allocated(0), 3u);
}

// A tree large enough to be freed on several threads, freed while its copy lives on: the copy
// keeps every value, and nothing outside the freed tree's own memory reads as zero.
TEST(FileTreeValue, FreeingALargeTreeSideBySideLeavesItsCopyWhole)
{
    FileTreeBuilder b("/r");
    b.addRoot({});
    // 600 folders of 500 files and the root make 600 * 501 + 1 = 300,601 nodes.
    constexpr int folders = 600, filesPerFolder = 500;
    b.reserve(folders * (filesPerFolder + 1) + 1, folders * filesPerFolder * 8);
    for (int f = 0; f < folders; ++f) {
        const std::int64_t folder = b.addFolder(0, "d" + std::to_string(f));
        for (int k = 0; k < filesPerFolder; ++k) b.addFile(folder, "f" + std::to_string(k), 4096 * (1 + k % 7));
    }
    FileTree original = std::move(b).finish();
    const FileTree copy = original.clone();
    // The copy is read only after the original has been freed. Any storage still shared between
    // the two, or released beyond the original's own bounds, would show in the checks below.
    FileTree::freeInParallel(std::move(original));
    EXPECT_EQ(copy.count(), folders * (filesPerFolder + 1) + 1);
    // A folder's 500 files hold 1..7 pages in turn: 71 rounds of 28 pages, then 1 + 2 + 3.
    EXPECT_EQ(copy.allocated(0), std::uint64_t{folders} * 4096 * (71 * 28 + 6));
    EXPECT_EQ(copy.name(copy.count() - 1), "f499");
    EXPECT_EQ(brokenInvariant(copy), "");
}

TEST(NodeFlagsSet, MembershipAndEditing)
{
    // folder is bit 1 and package bit 2, which gives 3. Adding otherVolume (128) and taking folder
    // away leaves 128 + 2 = 130.
    NodeFlags f = NodeFlags::folder | NodeFlags::package;
    EXPECT_EQ(f.rawValue(), 3);
    EXPECT_TRUE(f.contains(NodeFlags::package));
    // contains() asks for all the given flags: folder is set but symlink is not, so the answer is
    // false.
    EXPECT_FALSE(f.contains(NodeFlags::folder | NodeFlags::symlink));
    f.insert(NodeFlags::otherVolume);
    f.remove(NodeFlags::folder);
    EXPECT_EQ(f.rawValue(), 130);
    EXPECT_EQ(NodeFlags(255).rawValue(), 255);
}

} // namespace
