/*
 * Checks what isGranted concludes from the contents of a home folder: true, false, or no answer at
 * all. Each block builds its own temporary home, so nothing left by one case can decide the next.
 */
#include "OrletCore/paths/FullDiskAccess.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {
using namespace OrletCore;

TEST(FullDiskAccess, ProbesTheDatabaseThenSafari)
{
    {
        OrletTest::TempDir home;
        home.writeFile("Library/Application Support/com.apple.TCC/TCC.db", "x");
        EXPECT_EQ(FullDiskAccess::isGranted(home.path()), true);
    }
    {
        OrletTest::TempDir home;
        home.makeFolder("Library/Safari");
        EXPECT_EQ(FullDiskAccess::isGranted(home.path()), true) << "an empty listable folder counts";
    }
    {
        OrletTest::TempDir home;
        home.writeFile("Library/Safari", "not a folder");
        EXPECT_EQ(FullDiskAccess::isGranted(home.path()), false) << "a Safari place that cannot be listed";
    }
    {
        // With neither the database nor the Safari folder present there is nothing to judge by, so
        // the result is an empty optional, not false. A trailing slash on the home path changes
        // nothing.
        OrletTest::TempDir home;
        EXPECT_EQ(FullDiskAccess::isGranted(home.path()), std::nullopt);
        EXPECT_EQ(FullDiskAccess::isGranted(home.path() + "/"), std::nullopt);
    }
}

TEST(FullDiskAccess, NeverBlocksOnAFifo)
{
    // A FIFO in the database's place must not hang the probe: it is opened without waiting.
    OrletTest::TempDir home;
    home.makeFolder("Library/Application Support/com.apple.TCC");
    // No process opens this FIFO for writing, so a plain blocking open for reading would wait
    // forever, and the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((home / "Library/Application Support/com.apple.TCC/TCC.db").c_str(), 0600), 0);
    EXPECT_EQ(FullDiskAccess::isGranted(home.path()), true);
}

TEST(FullDiskAccess, SettingsAddress)
{
    EXPECT_EQ(FullDiskAccess::settingsURL,
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

} // namespace
