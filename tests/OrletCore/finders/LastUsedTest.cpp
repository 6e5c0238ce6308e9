/*
 * Checks how LastUsedReader picks between a file's access time and the date found by the scan.
 * FakeSystem keeps files in memory and supplies the two callbacks the reader is built from, one
 * for a path's times and one for whether its device records accesses. A test fills the maps, asks
 * for lastUsed and looks at the time or the source it names. Sharing one reader across several
 * lookups shows which mount answers it keeps, and the last test covers the text forms of Source.
 */
#include "OrletCore/finders/LastUsed.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace OrletCore {
namespace {

using Clock = std::chrono::system_clock;
using platform::FileTimes;
using std::chrono::seconds;
using Source = LastUsed::Source;

// Lies 20 seconds after the modification time used in the table below, so a result that took the
// file's own modification time instead of the scanned date would fail.
const Clock::time_point scanned = Clock::time_point(seconds(1'600'000'020));

// A reader over made-up files: each path's times, and whether each device records access times.
struct FakeSystem {
    std::map<std::string, FileTimes> files;
    // Keyed by device; nullopt plays a mount that gave no answer.
    std::map<std::uint64_t, std::optional<bool>> records;
    int mountQueries = 0;

    // The callbacks hold this, so the FakeSystem must outlive the reader and stay in place. A
    // reader already built sees later changes to the maps.
    LastUsedReader reader()
    {
        return LastUsedReader({
            .times = [this](const std::string& path) -> std::optional<FileTimes> {
                const auto it = files.find(path);
                if (it == files.end()) return std::nullopt;
                return it->second;
            },
            .recordsAccessTimes = [this](const std::string& path) -> std::optional<bool> {
                ++mountQueries;
                const auto it = files.find(path);
                return it == files.end() ? std::nullopt : records[it->second.device];
            },
        });
    }
};

Clock::time_point at(std::int64_t secondsSince1970)
{
    return Clock::time_point(seconds(secondsSince1970));
}

FileTimes regular(std::optional<std::int64_t> accessedSeconds, std::int64_t modifiedSeconds, std::uint64_t device = 1)
{
    FileTimes times{.birth = std::nullopt, .modified = at(modifiedSeconds), .accessed = std::nullopt,
                    .isRegularFile = true, .device = device};
    if (accessedSeconds) times.accessed = at(*accessedSeconds);
    return times;
}

TEST(LastUsed, AccessTimeCountsOnlyWhenItCanBeTrusted)
{
    const std::int64_t mtime = 1'600'000'000;
    // An access time counts from the modification time onwards: 1'600'000'500 against
    // 1'600'000'000 is reported as opened, while 1'599'999'999 falls back to the scanned
    // 1'600'000'020.
    const struct {
        const char* name;
        std::optional<FileTimes> times;
        std::optional<bool> mountRecords;
        std::optional<std::int64_t> expectedOpened; // seconds; nothing: the scanned date stands in
    } cases[] = {
        {"access time newer than the modification time", regular(mtime + 500, mtime), true, mtime + 500},
        {"access time equal to the modification time", regular(mtime, mtime), true, mtime},
        {"access time older than the modification time", regular(mtime - 1, mtime), true, std::nullopt},
        {"a noatime mount", regular(mtime + 500, mtime), false, std::nullopt},
        {"a mount that cannot be asked", regular(mtime + 500, mtime), std::nullopt, std::nullopt},
        {"no access time returned", regular(std::nullopt, mtime), true, std::nullopt},
        {"an access time in the future", regular(4'000'000'000, mtime), true, 4'000'000'000},
        {"not a regular file", FileTimes{.birth = std::nullopt, .modified = at(mtime), .accessed = at(mtime + 9),
                                         .isRegularFile = false, .device = 1},
         true, std::nullopt},
        {"the file cannot be examined", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        // Without times the path stays out of the map, and the times callback then returns
        // nullopt.
        if (c.times) system.files["/f"] = *c.times;
        system.records[1] = c.mountRecords;
        const LastUsed expected = c.expectedOpened
                                      ? LastUsed{Clock::time_point(seconds(*c.expectedOpened)), Source::lastOpened}
                                      : LastUsed{scanned, Source::lastModified};
        EXPECT_EQ(system.reader().lastUsed("/f", scanned), expected) << c.name;
    }
}

TEST(LastUsed, EachDeviceIsAskedOnceAndAFailedAnswerIsNotKept)
{
    FakeSystem system;
    // Access at 20 is newer than modification at 10 for each file, which leaves the device's
    // answer to decide the source.
    system.files = {{"/a", regular(20, 10, 1)}, {"/b", regular(20, 10, 1)}, {"/c", regular(20, 10, 2)}};
    system.records = {{1, true}, {2, false}};
    LastUsedReader reader = system.reader();
    EXPECT_EQ(reader.lastUsed("/a", scanned).source, Source::lastOpened);
    EXPECT_EQ(reader.lastUsed("/b", scanned).source, Source::lastOpened);
    EXPECT_EQ(reader.lastUsed("/c", scanned).source, Source::lastModified);
    EXPECT_EQ(reader.lastUsed("/c", scanned).source, Source::lastModified);
    // Four lookups over two devices cost two questions, so a false answer is kept just as a true
    // one is.
    EXPECT_EQ(system.mountQueries, 2);

    system.records[3] = std::nullopt;
    system.files["/d"] = regular(20, 10, 3);
    // Device 3 gives no answer here and true two lines on. Had the reader kept the failure, the
    // second lookup would still say lastModified.
    EXPECT_EQ(reader.lastUsed("/d", scanned).source, Source::lastModified);
    system.records[3] = true;
    EXPECT_EQ(reader.lastUsed("/d", scanned).source, Source::lastOpened);
}

TEST(LastUsed, LabelsAndRawNames)
{
    EXPECT_EQ((LastUsed{scanned, Source::lastOpened}.label()), "last opened");
    EXPECT_EQ((LastUsed{scanned, Source::lastModified}.label()), "last modified");
    for (const Source source : {Source::lastOpened, Source::lastModified})
        EXPECT_EQ(LastUsed::sourceFromRawName(LastUsed::rawName(source)), source);
    EXPECT_EQ(LastUsed::rawName(Source::lastOpened), "lastOpened");
    // Raw names are matched with their case.
    EXPECT_EQ(LastUsed::sourceFromRawName("LastOpened"), std::nullopt);
    EXPECT_EQ(LastUsed::sourceFromRawName(""), std::nullopt);
}

} // namespace
} // namespace OrletCore
