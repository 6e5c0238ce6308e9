/*
 * Checks the plain functions that turn a volume's numbers, a finished tree or the progress of a
 * running scan into the rows, bar widths, titles and sentences of the Overview screen. No widget
 * or model takes part: each test passes in literal values and compares the result with a literal
 * one. Sizes are in decimal units, so 4096 bytes read "4 KB". The odd inputs matter as much as the
 * usual ones: sums beyond the total, a total of 0, a missing tree and a root with a trailing slash
 * each have an expected answer.
 */
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"

#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

namespace {
namespace Figures = VeltraneOrlet::OverviewFigures;
using OrletCore::VolumeInfo;

TEST(OverviewFigures, VolumeRowsShowTheReservedSpaceOnlyWhenThereIsSomeAndADashWithoutTrashSize)
{
    // 4096 bytes are 4.096 KB in units of 1000, shown without a fraction.
    const Figures::VolumeRow trash{"In the Trash", "4 KB", "Disk space returns when you empty the Trash."};
    // total, free, used, availableForImportantUsage: 100 MB free on the volume but not to the user.
    const VolumeInfo reserving{1'000'000'000, 300'000'000, 600'000'000, 300'000'000};
    // What neither used nor free accounts for: 1,000,000,000 - 600,000,000 - 300,000,000 =
    // 100,000,000.
    EXPECT_EQ(Figures::reservedBytes(reserving), 100'000'000u);
    EXPECT_EQ(Figures::volumeRows(reserving, 4096),
              (std::vector<Figures::VolumeRow>{
                  {"Reserved by the file system", "100 MB", "Only the administrator can use this space."}, trash}));

    // Nothing reserved, or used + free above the total: no such row; no Trash size: a dash.
    EXPECT_EQ(Figures::volumeRows({1'000'000, 400'000, 600'000, 400'000}, 4096), std::vector<Figures::VolumeRow>{trash});
    // Here 600 used and 700 free add up to 1,300 of 1,000. The figures are unsigned, so a plain
    // subtraction would wrap round to a huge reserved size instead of dropping the row.
    const std::vector<Figures::VolumeRow> odd = Figures::volumeRows({1'000, 700, 600, 500}, std::nullopt);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].value, "\u2014");
}

TEST(OverviewFigures, UsageSegmentsFillTheBarAndNeverGoNegative)
{
    // One volume and the three widths expected of it on a bar 100 wide, so that the widths read as
    // percentages.
    struct Case {
        const char* what;
        VolumeInfo volume;
        Figures::UsageSegments expected;
    };
    // In the plain case 600 of 1,000 used gives 60, the 100 left over by used and free gives 10,
    // and 30 remain. In the second case the rest is 40, what the bar has left after 60, and not
    // the 50 that 500 free bytes would take. With a total of 0, 5 used bytes would come to 500 and
    // are cut to 100.
    const Case cases[] = {
        {"plain", {1000, 300, 600, 300}, {60, 10, 30}},
        {"used and free beyond the total", {1000, 500, 600, 500}, {60, 0, 40}},
        {"used beyond the total", {1000, 0, 1500, 0}, {100, 0, 0}},
        {"a total of 0 scales by 1 and clips", {0, 0, 5, 0}, {100, 0, 0}},
        {"an empty volume", {1000, 1000, 0, 1000}, {0, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures::UsageSegments got = Figures::usageSegments(c.volume, 100);
        EXPECT_DOUBLE_EQ(got.used, c.expected.used);
        EXPECT_DOUBLE_EQ(got.reserved, c.expected.reserved);
        EXPECT_DOUBLE_EQ(got.rest, c.expected.rest);
        EXPECT_GE(got.rest, 0);
        // The three parts add up to the full width, whatever the volume claims: no gap and no
        // overflow.
        EXPECT_DOUBLE_EQ(got.used + got.reserved + got.rest, 100);
    }
}

// An entry has one name while the scan runs and once it has ended: its visible path.
TEST(OverviewFigures, BiggestComesFromTheTreeElseFromTheProgressAsVisiblePaths)
{
    // Twelve top-level entries, more than the list takes: f0 to f9 with 1000 to 1009 bytes, Users
    // with 50,000 and tmp with 900.
    std::vector<OrletTest::TreeEntry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back({"f" + std::to_string(i), static_cast<std::uint64_t>(1000 + i)});
    entries.push_back({"Users/ann/a", 50'000});
    entries.push_back({"tmp/b", 900});
    const std::string dataVolume = "/System/Volumes/Data";
    const OrletCore::FileTree tree = OrletTest::makeTree(dataVolume, entries);
    // Each line of the table pairs a visible path with its place on the data volume, parted by a
    // tab. Users therefore shows as "/Users", while f9 has no line and keeps its full path.
    const OrletCore::PathCanonicalizer canonicalizer("/Users\tUsers\n");

    const std::vector<Figures::BiggestEntry> fromTree = Figures::biggest(&tree, std::nullopt, dataVolume, canonicalizer);
    // Eight rows at most, largest first: Users, then f9 down to f3, which is why the last row has
    // 1003 bytes. f2, f1, f0 and tmp fall off the end.
    ASSERT_EQ(fromTree.size(), 8u);
    EXPECT_EQ(fromTree[0], (Figures::BiggestEntry{"/Users", 50'000}));
    EXPECT_EQ(fromTree[1], (Figures::BiggestEntry{"/System/Volumes/Data/f9", 1009}));
    EXPECT_EQ(fromTree[7].bytes, 1003u);

    OrletCore::ScanProgress progress;
    progress.topLevel = {{"Users", 900, true}, {"f9", 0, true}};
    // The tree wins over progress; without either there is nothing.
    EXPECT_EQ(Figures::biggest(&tree, progress, dataVolume, canonicalizer).front().name, "/Users");
    // An entry with 0 bytes so far still gets its row, and the names go through the same mapping
    // as those from a tree.
    EXPECT_EQ(Figures::biggest(nullptr, progress, dataVolume, canonicalizer),
              (std::vector<Figures::BiggestEntry>{{"/Users", 900}, {"/System/Volumes/Data/f9", 0}}));
    EXPECT_TRUE(Figures::biggest(nullptr, std::nullopt, dataVolume, canonicalizer).empty());

    // A whole Linux disk, and a folder given with a trailing slash.
    progress.topLevel = {{"tmp", 900, true}};
    const OrletCore::PathCanonicalizer none("");
    // Joining the root and the name must not double the slash: "/" and "tmp" give "/tmp", and
    // below "/home/ann/" gives "/home/ann/tmp".
    EXPECT_EQ(Figures::biggest(nullptr, progress, "/", none), (std::vector<Figures::BiggestEntry>{{"/tmp", 900}}));
    const OrletCore::FileTree disk = OrletTest::makeTree("/", {{"tmp/b", 900}});
    EXPECT_EQ(Figures::biggest(&disk, std::nullopt, "/", none), (std::vector<Figures::BiggestEntry>{{"/tmp", 900}}));
    EXPECT_EQ(Figures::biggest(nullptr, progress, "/home/ann/", none),
              (std::vector<Figures::BiggestEntry>{{"/home/ann/tmp", 900}}));

    // A tree without children still counts as a tree: the result is empty, although the progress
    // passed along lists tmp.
    const OrletCore::FileTree bare = OrletTest::makeTree("/tmp/empty", {});
    EXPECT_TRUE(Figures::biggest(&bare, progress, "/tmp/empty", none).empty());
}

TEST(OverviewFigures, RowBarsScaleAgainstTheLargestAndKeepTwoPoints)
{
    // 500 of 1,000 is half of the 300 available, so 150. A width below 2 is raised to 2, which
    // keeps a row of 0 bytes visible.
    EXPECT_DOUBLE_EQ(Figures::barWidth(500, 1000, 300), 150);
    EXPECT_DOUBLE_EQ(Figures::barWidth(1000, 1000, 300), 300);
    EXPECT_DOUBLE_EQ(Figures::barWidth(0, 1000, 300), 2);
    EXPECT_DOUBLE_EQ(Figures::barWidth(0, 0, 300), 2); // the largest is 0: scale 1
}

TEST(OverviewFigures, ScanCardTitleByRoot)
{
    // The disk title needs the root to equal the data volume's path character for character. With
    // a slash added it counts as an ordinary folder and is titled by its last part, "Data". The
    // root "/" has no last part and stands for itself.
    const std::string data = "/System/Volumes/Data";
    EXPECT_EQ(Figures::scanCardTitle(data, data), "Biggest folders on this disk");
    EXPECT_EQ(Figures::scanCardTitle("/Users/ann/Downloads", data), "Biggest items in Downloads");
    EXPECT_EQ(Figures::scanCardTitle("/Users/ann/Downloads/", data), "Biggest items in Downloads");
    EXPECT_EQ(Figures::scanCardTitle(data + "/", data), "Biggest items in Data");
    EXPECT_EQ(Figures::scanCardTitle("/", data), "Biggest items in /");
    EXPECT_FALSE(Figures::isDataVolume(data + "/", data));
}

TEST(OverviewFigures, StatusAndCoverageSentences)
{
    // Before the first report there is no progress at all, and the line reads as if nothing had
    // been counted yet.
    EXPECT_EQ(Figures::scanStatus(std::nullopt), "0 items \u00b7 0 B");
    OrletCore::ScanProgress progress;
    progress.entries = 12345;
    progress.bytes = 2'500'000'000;
    EXPECT_EQ(Figures::scanStatus(progress), "12,345 items \u00b7 2.5 GB");
    progress.entries = 5'518'736;
    EXPECT_EQ(Figures::scanStatus(progress), "5,518,736 items \u00b7 2.5 GB");

    // 600 GB used less 450 GB measured leaves 150 GB. The third number is the count of unreadable
    // items, grouped by thousands as "1,017". The flag at the end says whether the scan was
    // stopped, and it changes the reason given in the brackets but not the sums.
    EXPECT_EQ(Figures::coverageSentence({600'000'000'000, 450'000'000'000, 1017, 0, 0}, false),
              "Measured 450.0 GB of 600.0 GB used. Not measured: 150.0 GB (snapshots, system and hidden data; 1,017 "
              "items could not be read).");
    // Measured more than used: nothing unmeasured.
    EXPECT_EQ(Figures::coverageSentence({1000, 2000, 0, 0, 0}, false),
              "Measured 2 KB of 1 KB used. Not measured: 0 B (snapshots, system and hidden data; 0 items could not be read).");
    // A stopped scan left the rest unmeasured, whatever it holds.
    EXPECT_EQ(Figures::coverageSentence({600'000'000'000, 450'000'000'000, 17, 0, 0}, true),
              "Measured 450.0 GB of 600.0 GB used. Not measured: 150.0 GB (the scan was stopped before the end; 17 "
              "items could not be read).");
}

} // namespace
