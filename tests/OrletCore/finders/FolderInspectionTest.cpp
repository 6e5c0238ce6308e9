/*
 * Checks what is read from a single folder on disk: its dates, its tags and whether it has a
 * custom icon. Real temporary folders are given extended attributes and then read back. The
 * attribute test first tries one on a spare folder and is skipped where the file system refuses
 * it.
 */
#include "OrletCore/finders/EmptyFolderFinder.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>

namespace {
using namespace OrletCore;
using Inspection = EmptyFolderFinder::FolderInspection;

// Sets a user attribute; false when the file system keeps none.
bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    // Acts on a link itself and not on its target. The length is passed along, so zero bytes
    // inside a value are kept and an empty value still creates the attribute.
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Gives a value of zero bytes in which only the byte at index 8 is set. A size of 8 or less has no
// such byte, and the argument is then ignored.
std::string finderInfo(unsigned char byte8, std::size_t size = 32)
{
    std::string info(size, '\0');
    if (size > 8) info[8] = static_cast<char>(byte8);
    return info;
}

TEST(FolderInspection, DatesOfARealFolder)
{
    OrletTest::TempDir dir;
    const std::string folder = dir.makeFolder("f");
    // File times can lag slightly behind the system clock; the five seconds keep a new folder from
    // seeming older than the test.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
    const Inspection inspection = Inspection::read(folder);
    ASSERT_TRUE(inspection.modified.has_value());
    EXPECT_GE(*inspection.modified, before);
    if (inspection.birth) { // only where the file system keeps it
        EXPECT_GE(*inspection.birth, before);
    }
    EXPECT_FALSE(inspection.tagged);
    EXPECT_FALSE(inspection.customIcon);
    // A missing folder is no error: it reads as an inspection with nothing set.
    EXPECT_EQ(Inspection::read(dir / "missing"), Inspection{});
}

TEST(FolderInspection, TagsAndCustomIconFromExtendedAttributes)
{
    OrletTest::TempDir dir;
    const std::string probe = dir.makeFolder("probe");
    if (!setAttribute(probe, "user.xdg.tags", "x")) GTEST_SKIP() << "no user attributes here (errno " << errno << ")";

    // It takes at least one name that is not empty: "," separates two empty ones and does not
    // count, while ",Work" does.
    const struct {
        const char* tags; // nullptr: no attribute
        bool tagged;
    } tagCases[] = {{nullptr, false}, {"", false}, {",", false}, {"Red", true}, {"Red,Blue", true}, {",Work", true}};
    int n = 0;
    for (const auto& c : tagCases) {
        const std::string folder = dir.makeFolder("tags" + std::to_string(n++));
        if (c.tags) {
            ASSERT_TRUE(setAttribute(folder, "user.xdg.tags", c.tags));
        }
        EXPECT_EQ(Inspection::read(folder).tagged, c.tagged) << (c.tags ? c.tags : "(none)");
    }

    // Only the bit 0x04 matters: 0x44 contains it and counts, 0x40 does not. The byte has index 8,
    // yet nine bytes, which include it, are still too few.
    const struct {
        std::string info;
        bool customIcon;
    } iconCases[] = {
        {finderInfo(0x04), true},
        {finderInfo(0x44), true},
        {finderInfo(0x40), false},
        {finderInfo(0x04, 10), true}, // ten bytes are enough
        {finderInfo(0x04, 9), false}, // nine are not
        {finderInfo(0x04, 64), true}, // a longer attribute is read from its start
    };
    for (const auto& c : iconCases) {
        const std::string folder = dir.makeFolder("icon" + std::to_string(n++));
        ASSERT_TRUE(setAttribute(folder, "user.com.apple.FinderInfo", c.info));
        EXPECT_EQ(Inspection::hasCustomIcon(folder), c.customIcon) << c.info.size();
        EXPECT_EQ(Inspection::read(folder).customIcon, c.customIcon);
    }

    // A link to a tagged folder with a custom icon is not followed.
    const std::string marked = dir.makeFolder("marked");
    ASSERT_TRUE(setAttribute(marked, "user.com.apple.FinderInfo", finderInfo(0x04)));
    ASSERT_TRUE(setAttribute(marked, "user.xdg.tags", "Red"));
    const std::string link = dir.makeSymlink("link", marked);
    EXPECT_FALSE(Inspection::hasCustomIcon(link));
    EXPECT_FALSE(Inspection::read(link).tagged);
}

} // namespace
