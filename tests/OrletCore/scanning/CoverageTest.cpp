/*
 * Checks the sums that compare the space in use with the space a scan measured, and their JSON
 * form. A Coverage is made from plain numbers or from a finished FileTree, which supplies the
 * measured bytes and three counts; the used bytes come from the caller in both cases. Reading JSON
 * back gives an optional, empty when the input does not fit.
 */
#include "OrletCore/scanning/Coverage.hpp"

#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using OrletCore::Coverage;
constexpr std::uint64_t GB = 1'000'000'000;

// The difference stops at zero: with 80 GB used and 100 GB measured, notMeasured() is 0 and not a
// wrapped-around huge number. measuredMoreThanUsed() tells that case apart from an exact match,
// which also gives 0.
TEST(Coverage, NotMeasured)
{
    EXPECT_EQ(Coverage(100 * GB, 80 * GB, 0, 0, 0).notMeasured(), 20 * GB);
    EXPECT_FALSE(Coverage(100 * GB, 80 * GB, 0, 0, 0).measuredMoreThanUsed());
    EXPECT_EQ(Coverage(100 * GB, 100 * GB, 0, 0, 0).notMeasured(), 0u);
    EXPECT_FALSE(Coverage(100 * GB, 100 * GB, 0, 0, 0).measuredMoreThanUsed());
    EXPECT_EQ(Coverage(80 * GB, 100 * GB, 0, 0, 0).notMeasured(), 0u);
    EXPECT_TRUE(Coverage(80 * GB, 100 * GB, 0, 0, 0).measuredMoreThanUsed());
}

TEST(Coverage, FromATree)
{
    // A walk that stopped early: the tree holds only what was reached, so the rest counts as not
    // measured.
    OrletCore::FileTreeBuilder builder("/System/Volumes/Data");
    builder.addRoot({.flags = OrletCore::NodeFlags::folder});
    const std::int64_t users = builder.addFolder(0, "Users");
    // Files count at any depth: 30 GB under Users and 5 GB at the root make the 35 GB measured,
    // leaving 65 of 100 GB.
    builder.addFile(users, "big.dmg", 30 * GB);
    builder.addFile(0, "notes.txt", 5 * GB);
    builder.addCounts(4, 2, 1);
    const OrletCore::FileTree tree = std::move(builder).finish();

    const Coverage coverage(100 * GB, tree);
    EXPECT_EQ(coverage, Coverage(100 * GB, 35 * GB, 4, 2, 1));
    EXPECT_EQ(coverage.notMeasured(), 65 * GB);
    EXPECT_EQ(Coverage(20 * GB, tree).notMeasured(), 0u);
    EXPECT_TRUE(Coverage(20 * GB, tree).measuredMoreThanUsed());
}

TEST(Coverage, Json)
{
    const Coverage coverage(100, 80, 3, 0, 2);
    EXPECT_EQ(coverage.toJson(), nlohmann::json::parse(R"({"used":100,"measured":80,"unreadableEntries":3,
                                                           "cloudFilesNotDownloaded":0,"otherVolumesSkipped":2})"));
    EXPECT_EQ(Coverage::fromJson(coverage.toJson()), coverage);
    EXPECT_EQ(Coverage::fromJson(nlohmann::json::parse(R"({"used":1,"measured":2,"unreadableEntries":-3,
                                                           "cloudFilesNotDownloaded":4,"otherVolumesSkipped":5,"extra":true})")),
              Coverage(1, 2, -3, 4, 5));

    // In turn: a missing key, negative used bytes, a count one above the largest signed 64-bit
    // value, a boolean for a number, and text in place of an object. Negative counts and extra
    // keys are accepted above.
    for (const char* bad : {R"({"used":1,"measured":2,"unreadableEntries":3,"cloudFilesNotDownloaded":4})",
                            R"({"used":-1,"measured":2,"unreadableEntries":3,"cloudFilesNotDownloaded":4,"otherVolumesSkipped":5})",
                            R"({"used":1,"measured":2,"unreadableEntries":9223372036854775808,"cloudFilesNotDownloaded":4,"otherVolumesSkipped":5})",
                            R"({"used":1,"measured":2,"unreadableEntries":true,"cloudFilesNotDownloaded":4,"otherVolumesSkipped":5})",
                            R"("coverage")"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Coverage::fromJson(nlohmann::json::parse(bad)).has_value());
    }
}

} // namespace
