/*
 * Checks how the space figures of a volume are read, derived and stored as JSON. The tests on the
 * live system run df through linesOf and compare its second line, as the first is a header; sizes
 * that other programs can change in between are compared through distance. The tests of block
 * counts, derived values and JSON use fixed input and need no particular disk. Only the data
 * volume test changes state that outlasts a call, and it puts that back at its end.
 */
#include "OrletCore/scanning/VolumeInfo.hpp"

#include "OrletCore/platform/VolumeStatus.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using OrletCore::VolumeInfo;
constexpr std::uint64_t GB = 1'000'000'000;

// The lines a fixed command prints.
std::vector<std::string> linesOf(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A command that cannot start gives no lines, and the exit status is dropped below, so callers
    // check the number of lines before they index them.
    if (pipe == nullptr) return lines;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::uint64_t distance(std::uint64_t a, std::uint64_t b)
{
    // The figures are unsigned, so the smaller is taken from the larger: 3 - 5 would wrap to a
    // huge number instead of giving 2.
    return a > b ? a - b : b - a;
}

TEST(VolumeInfo, RootAgreesWithDf)
{
    const auto info = VolumeInfo::read("/");
    const auto lines = linesOf("df -B1 --output=size,used,avail / 2>/dev/null");
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(lines.size(), 2u) << "df printed nothing usable";
    std::istringstream row(lines[1]);
    std::uint64_t size = 0, used = 0, avail = 0;
    row >> size >> used >> avail;

    EXPECT_EQ(info->total, size);
    // Other programs write meanwhile; the figures need only agree closely.
    const std::uint64_t slack = 256ull << 20;
    EXPECT_LE(distance(info->used, used), slack);
    // free is matched with df's avail, the space open to ordinary users, which leaves out blocks
    // reserved for root.
    EXPECT_LE(distance(info->free, avail), slack);
    EXPECT_EQ(info->availableForImportantUsage, info->free);
    EXPECT_EQ(info->purgeable(), 0u);
}

TEST(VolumeInfo, MissingPathGivesNothing)
{
    const OrletTest::TempDir dir;
    EXPECT_FALSE(VolumeInfo::read(dir / "missing").has_value());
    EXPECT_FALSE(VolumeInfo::spaceUsed(dir / "missing").has_value());
}

TEST(VolumeInfo, FiguresFromBlocks)
{
    struct Case {
        const char* name;
        std::uint64_t totalBlocks, freeBlocks, availableBlocks;
        std::optional<std::int64_t> ownUsed, importantUsage;
        VolumeInfo want;
    };
    // With 4096-byte blocks, free comes from the available blocks, 200 * 4096 = 819,200, but used
    // from the free ones, (1000 - 300) * 4096 = 2,867,200. An own used figure replaces the latter
    // only when positive, and important usage counts only when above free. In the last case 100 -
    // 300 would wrap, so used is 0.
    const std::vector<Case> cases = {
        {"no own figures", 1000, 300, 200, {}, {}, {4'096'000, 819'200, 2'867'200, 819'200}},
        {"own used figure counts", 1000, 300, 200, 123, {}, {4'096'000, 819'200, 123, 819'200}},
        {"own used figure of 0 falls back to the blocks", 1000, 300, 200, 0, {}, {4'096'000, 819'200, 2'867'200, 819'200}},
        {"negative own used figure falls back", 1000, 300, 200, -7, {}, {4'096'000, 819'200, 2'867'200, 819'200}},
        {"important usage above free", 1000, 300, 200, {}, 1'000'000, {4'096'000, 819'200, 2'867'200, 1'000'000}},
        {"important usage below free", 1000, 300, 200, {}, 5, {4'096'000, 819'200, 2'867'200, 819'200}},
        {"negative important usage", 1000, 300, 200, {}, -5, {4'096'000, 819'200, 2'867'200, 819'200}},
        {"more free blocks than blocks", 100, 300, 200, {}, {}, {409'600, 819'200, 0, 819'200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeInfo::fromBlocks(4096, c.totalBlocks, c.freeBlocks, c.availableBlocks, c.ownUsed, c.importantUsage),
                  c.want);
    }
}

TEST(VolumeInfo, DerivedValues)
{
    const VolumeInfo typical{994 * GB, 200 * GB, 500 * GB, 230 * GB};
    // What neither free nor used explains: 994 - 200 - 500 = 294 GB.
    EXPECT_EQ(typical.otherVolumes(), 294 * GB);
    EXPECT_EQ(typical.purgeable(), 30 * GB);

    const VolumeInfo overfull{600 * GB, 200 * GB, 500 * GB, 200 * GB};
    EXPECT_EQ(overfull.otherVolumes(), 0u);
    EXPECT_EQ(overfull.purgeable(), 0u);

    const VolumeInfo wraps{GB, 2, ~std::uint64_t{0}, 1}; // nonsense figures: nothing, not a wrap-around
    // free + used wraps round to 1 here, so comparing that sum with the total would not notice the
    // overflow.
    EXPECT_EQ(wraps.otherVolumes(), 0u);
    EXPECT_EQ(wraps.purgeable(), 0u);
}

TEST(VolumeInfo, Json)
{
    const VolumeInfo info{994 * GB, 200 * GB, 500 * GB, 230 * GB};
    const nlohmann::json json = info.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({"total":994000000000,"free":200000000000,"used":500000000000,
                                               "availableForImportantUsage":230000000000})"));
    EXPECT_EQ(VolumeInfo::fromJson(json), info);
    EXPECT_EQ(VolumeInfo::fromJson(nlohmann::json{{"total", 4}, {"free", 3}, {"used", 2}, {"availableForImportantUsage", 1}}),
              (VolumeInfo{4, 3, 2, 1}));

    for (const char* bad : {R"({"total":1,"free":1,"used":1})", R"({"total":1,"free":1,"used":-1,"availableForImportantUsage":1})",
                            R"({"total":1,"free":1.5,"used":1,"availableForImportantUsage":1})",
                            R"({"total":"1","free":1,"used":1,"availableForImportantUsage":1})",
                            R"({"total":null,"free":1,"used":1,"availableForImportantUsage":1})", R"([1,1,1,1])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VolumeInfo::fromJson(nlohmann::json::parse(bad)).has_value());
    }
}

TEST(VolumeInfo, MountPointsAgreeWithDf)
{
    const OrletTest::TempDir dir;
    const std::string nested = dir.makeFolder("a/b");
    // /proc/self and the nested folder lie below a mount point, so the answer has to be the mount
    // that encloses them, not the path itself.
    for (const std::string& path : {std::string("/"), std::string("/proc"), std::string("/proc/self"), nested}) {
        SCOPED_TRACE(path);
        const auto lines = linesOf("df --output=target '" + path + "' 2>/dev/null");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(OrletCore::platform::mountPointOf(path), lines[1]);
    }
    EXPECT_FALSE(OrletCore::platform::mountPointOf(dir / "missing").has_value());
}

TEST(VolumeInfo, DataVolumeLocation)
{
    const OrletTest::TempDir dir;
    const std::string dedicated = dir.makeFolder("Data");
    const std::string home = dir.makeFolder("home/ann");
    // The dedicated path wins only if it is an existing folder. A file or a missing path leads to
    // the mount point of home, and a missing home leads on to "/".
    EXPECT_EQ(VolumeInfo::locateDataVolume(dedicated, home), dedicated);
    EXPECT_EQ(VolumeInfo::locateDataVolume(dir.writeFile("file"), home), OrletCore::platform::mountPointOf(home));
    EXPECT_EQ(VolumeInfo::locateDataVolume(dir / "missing", home), OrletCore::platform::mountPointOf(home));
    EXPECT_EQ(VolumeInfo::locateDataVolume(dir / "missing", dir / "no-home"), "/");

    const std::string located = VolumeInfo::dataVolumePath();
    EXPECT_TRUE(VolumeInfo::read(located).has_value());
    VolumeInfo::replaceDataVolumePath(dedicated);
    EXPECT_EQ(VolumeInfo::dataVolumePath(), dedicated);
    // The override stays in force until it is cleared. The checks above are EXPECTs, so even a
    // failing one lets control reach this reset.
    VolumeInfo::replaceDataVolumePath(std::nullopt);
    EXPECT_EQ(VolumeInfo::dataVolumePath(), located);
}

} // namespace
