#include "OrletCore/scanning/Coverage.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using OrletCore::Coverage;
constexpr std::uint64_t GB = 1'000'000'000;

TEST(Coverage, NotMeasured)
{
    EXPECT_EQ(Coverage(100 * GB, 80 * GB, 0, 0, 0).notMeasured(), 20 * GB);
    EXPECT_FALSE(Coverage(100 * GB, 80 * GB, 0, 0, 0).measuredMoreThanUsed());
    EXPECT_EQ(Coverage(100 * GB, 100 * GB, 0, 0, 0).notMeasured(), 0u);
    EXPECT_FALSE(Coverage(100 * GB, 100 * GB, 0, 0, 0).measuredMoreThanUsed());
    EXPECT_EQ(Coverage(80 * GB, 100 * GB, 0, 0, 0).notMeasured(), 0u);
    EXPECT_TRUE(Coverage(80 * GB, 100 * GB, 0, 0, 0).measuredMoreThanUsed());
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
