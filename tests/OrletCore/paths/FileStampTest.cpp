/*
 * Checks how file stamps are read from real files and status values, and which differences count
 * as a change. The first tests work in a temporary folder with a link, renames and a set time; the
 * later ones use fixed stamps and numbers.
 */
#include "OrletCore/paths/FileStamp.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {
using namespace OrletCore;

TEST(FileStamp, ReadsTheLinkItselfNotItsTarget)
{
    OrletTest::TempDir dir;
    const std::string folder = dir.makeFolder("folder");
    const std::string link = dir.makeSymlink("link", folder);

    const auto linkStamp = FileStamp::of(link);
    const auto folderStamp = FileStamp::of(folder);
    ASSERT_TRUE(linkStamp && folderStamp);
    EXPECT_FALSE(linkStamp->isDirectory);
    EXPECT_TRUE(folderStamp->isDirectory);
    EXPECT_NE(linkStamp->identity, folderStamp->identity);
    EXPECT_EQ(linkStamp->size, folder.size()) << "a link's length is its target text";
    EXPECT_EQ(FileIdentity::of(link), linkStamp->identity);
    EXPECT_EQ(FileStamp::of(dir / "missing"), std::nullopt);
    EXPECT_EQ(FileIdentity::of(dir / "missing/below"), std::nullopt);
}

TEST(FileStamp, ReplacedFileIsChangedRenamedParentIsNot)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("a/x.bin", "1234");
    const auto before = FileStamp::of(file);
    ASSERT_TRUE(before);

    // Renaming the folder leaves the inode, size and modification time of the file inside as they
    // were.
    ASSERT_EQ(std::rename((dir / "a").c_str(), (dir / "b").c_str()), 0);
    const auto moved = FileStamp::of(dir / "b/x.bin");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(before->isUnchanged(*moved));

    // Same name, size and time, but another file: the inode tells them apart.
    const std::string other = dir.writeFile("b/y.bin", "abcd");
    // The first element is the access time, left alone by UTIME_OMIT; the second copies the
    // modification time of the first file to the nanosecond.
    struct timespec times[2] = {{0, UTIME_OMIT}, {before->modified.seconds, before->modified.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    // Both files exist until this rename, so their inodes are sure to differ; with a delete first,
    // the new file might get the old inode again.
    ASSERT_EQ(std::rename(other.c_str(), (dir / "b/x.bin").c_str()), 0);
    const auto replaced = FileStamp::of(dir / "b/x.bin");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size, before->size);
    EXPECT_EQ(replaced->modified, before->modified);
    EXPECT_FALSE(before->isUnchanged(*replaced));
}

TEST(FileStamp, ComparisonRules)
{
    const FileTime t{1'000, 0};
    const FileStamp dir{{1, 2}, 64, t, true};
    const FileStamp file{{1, 2}, 64, t, false};
    struct Case {
        const char* what;
        FileStamp a, b;
        bool unchanged;
    };
    // In the row 584 years later, 18'446'744'073 s and 709'551'616 ns make exactly 2^64 ns, which
    // a 64-bit count would wrap to 0, so seconds and nanoseconds have to be compared separately.
    const Case cases[] = {
        {"a folder's size is not compared", dir, {{1, 2}, 4096, t, true}, true},
        {"a file's size is", file, {{1, 2}, 65, t, false}, false},
        {"time", file, {{1, 2}, 64, {1'000, 1}, false}, false},
        // 2^64 nanoseconds later: one wrapping count of nanoseconds would call the two equal.
        {"time 584 years later", file, {{1, 2}, 64, {1'000 + 18'446'744'073, 709'551'616}, false}, false},
        {"device", file, {{9, 2}, 64, t, false}, false},
        {"inode", file, {{1, 3}, 64, t, false}, false},
        {"directory flag", file, {{1, 2}, 64, t, true}, false},
        {"the change time is not compared", file, {{1, 2}, 64, t, false, {5, 0}}, true},
        {"same", file, file, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.isUnchanged(c.b), c.unchanged) << c.what;
}

TEST(FileStamp, TimesAndIdentityText)
{
    EXPECT_EQ(nanosSince1970(1, 5), 1'000'000'005);
    // The nanoseconds count upwards from the second even before 1970: -1 s plus 0.5 s is half a
    // second before it.
    EXPECT_EQ(nanosSince1970(-1, 500'000'000), -500'000'000) << "before 1970";
    EXPECT_EQ(nanosSince1970(-86'400, 0), -86'400'000'000'000);
    EXPECT_EQ(FileTime::fromNanos(1'000'000'005), (FileTime{1, 5}));
    // Rounds the seconds down, not towards zero: -1 ns becomes second -1 with 999'999'999 ns, so
    // the nanoseconds do not turn negative and times can be ordered by seconds first.
    EXPECT_EQ(FileTime::fromNanos(-1), (FileTime{-1, 999'999'999})) << "before 1970";
    EXPECT_LT((FileTime{-1, 999'999'999}), (FileTime{0, 0}));
    EXPECT_EQ((FileIdentity{1, 2}.description()), "1:2");
    EXPECT_EQ((FileIdentity{0x80000000u, 7}.description()), "2147483648:7") << "a high device bit stays positive";

    // Takes a device with its top bit set, which must not turn negative, and a negative size,
    // which must become 0 rather than a huge unsigned number.
    const FileStamp stamp = FileStamp::fromStatus({.type = platform::FileType::regular,
                                                   .device = 0x80000001u,
                                                   .size = -5,
                                                   .modifiedSeconds = 3,
                                                   .modifiedNanoseconds = 4,
                                                   .changedSeconds = 5,
                                                   .changedNanoseconds = 6});
    EXPECT_EQ(stamp.identity.device, 0x80000001u);
    EXPECT_EQ(stamp.modified, (FileTime{3, 4}));
    EXPECT_EQ(stamp.changed, (FileTime{5, 6}));
    EXPECT_EQ(stamp.size, 0u) << "a negative length counts as 0";
}

} // namespace
