/*
 * Checks which paths readSmallFile reads whole and which give no value, from a temporary folder
 * with one node of each kind.
 */
#include "OrletCore/platform/SmallFile.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {
using OrletCore::platform::readSmallFile;

TEST(SmallFile, ReadsRegularFilesWithinTheCapOnly)
{
    OrletTest::TempDir dir;
    const std::string big(10'000, 'x');
    const std::string file = dir.writeFile("f", big);
    const std::string link = dir.makeSymlink("link", file);
    // No writer ever opens this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(readSmallFile(file, 10'000), big);
    // An empty file gives an empty string, which differs from no value.
    EXPECT_EQ(readSmallFile(dir.writeFile("empty"), 10), "");
    // One byte too many gives nothing, not a shortened text.
    EXPECT_EQ(readSmallFile(file, 9'999), std::nullopt) << "over the cap";
    EXPECT_EQ(readSmallFile(link, 10'000), big);
    EXPECT_EQ(readSmallFile(link, 10'000, false), std::nullopt) << "a link is not followed when asked";
    EXPECT_EQ(readSmallFile(dir / "fifo", 10), std::nullopt) << "a FIFO neither blocks nor reads";
    EXPECT_EQ(readSmallFile(dir.path(), 10), std::nullopt) << "a folder";
    EXPECT_EQ(readSmallFile(dir / "missing", 10), std::nullopt);
}

} // namespace
