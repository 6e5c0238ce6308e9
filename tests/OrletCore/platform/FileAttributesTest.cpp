/*
 * Checks that the immutable attribute is read from the named item itself, and that a missing item
 * counts as not immutable.
 */
#include "OrletCore/platform/FileAttributes.hpp"

#include "tests/support/FileFlags.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

namespace OrletCore::platform {
namespace {

using OrletTest::setImmutable;

TEST(FileAttributes, ReportsTheImmutableAttribute)
{
    OrletTest::TempDir dir;
    const std::string file = dir.writeFile("locked.txt", "x");
    const std::string link = dir.makeSymlink("link", file);
    EXPECT_FALSE(isImmutable(file));
    EXPECT_FALSE(isImmutable(dir / "missing"));
    if (!setImmutable(file, true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
    const bool onFile = isImmutable(file);
    const bool onLink = isImmutable(link);
    // An immutable file cannot be deleted, so both answers are stored and the attribute cleared
    // before any check on them.
    setImmutable(file, false);
    EXPECT_TRUE(onFile);
    EXPECT_FALSE(onLink); // the link itself, not what it points to
}

} // namespace
} // namespace OrletCore::platform
