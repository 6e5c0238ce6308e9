/*
 * Tests the collector of launch marks, hover times and main-thread stalls, and the JSON report it
 * writes. Most tests replace the process start, the clock and the peak footprint with fixed
 * values, so that the reported numbers can be compared exactly, while the watchdog stays live. The
 * watchdog test uses the real clock and blocks the main thread on purpose, then lets it answer.
 * The writing tests capture standard error around write(), since a failed write is reported there.
 * The one for a full disk runs in a child process because it changes its mounts.
 */
#include "VeltraneOrlet/model/Diagnostics.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include "OrletCore/support/Json.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace {
using VeltraneOrlet::Diagnostics;
using VeltraneOrletTest::settle;
using Clock = std::chrono::system_clock;

// Only distances from this instant matter. It is a whole second, so a mark made at at(2.5) comes
// back as exactly 2.5 in the report.
const Clock::time_point origin{std::chrono::seconds(1'800'000'000)};

Clock::time_point at(double seconds)
{
    // A duration in double does not convert to the clock's whole ticks by itself, so the cast is
    // required; it cuts off what is smaller than a tick. at(2.5) is 2500 ms after the origin.
    return origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A collector whose process started at `origin` and whose clock reads `*now` seconds after it.
Diagnostics::Operations fixedOperations(std::shared_ptr<double> now)
{
    // Starts from the live operations, so whatever is not replaced below keeps its real behaviour.
    Diagnostics::Operations operations = Diagnostics::Operations::live();
    operations.processStart = [] { return std::optional(origin); };
    // The closure shares ownership of the number, so a test can move the clock after the collector
    // was made, and the number outlives a caller that passed a temporary.
    operations.now = [now] { return at(*now); };
    operations.peakFootprint = [] { return std::uint64_t{123'456'789}; };
    return operations;
}

// The value is picked at index ⌊0.95 × (n − 1)⌋ of the sorted samples, without interpolation. For
// 20 samples that is ⌊18.05⌋ = 18, for 21 it is exactly 19.
TEST(Diagnostics, Percentile95)
{
    std::vector<double> twenty, twentyOne;
    for (int i = 1; i <= 21; ++i) {
        if (i <= 20) twenty.push_back(i);
        // Descending input fails unless percentile95 sorts: index 19 of the unsorted list would be
        // 2, not 20.
        twentyOne.push_back(22 - i); // given in descending order
    }
    // No samples give -1, which cannot be mistaken for a measured time; the report below shows it
    // as drillP95Ms.
    EXPECT_EQ(Diagnostics::percentile95({}), -1);
    EXPECT_EQ(Diagnostics::percentile95({7.5}), 7.5);
    EXPECT_EQ(Diagnostics::percentile95({5, 1, 3}), 3) << "index ⌊0.95 × 2⌋ = 1 of 1, 3, 5";
    EXPECT_EQ(Diagnostics::percentile95(twenty), 19) << "index 18, the second largest";
    EXPECT_EQ(Diagnostics::percentile95(twentyOne), 20) << "index 19";
}

TEST(Diagnostics, WritesTheReportWithSortedKeys)
{
    OrletTest::TempDir folder;
    // The old content is longer than the new report, so an overwrite that did not cut the file
    // would leave x's behind and the parse below would fail.
    const std::string output = folder.writeFile("d.json", std::string(5000, 'x')); // replaced whole
    auto now = std::make_shared<double>(2.5);
    Diagnostics diagnostics(output, fixedOperations(now));
    diagnostics.mark("scanStarted");
    *now = 9;
    diagnostics.mark("scanStarted"); // a repeated name keeps its first time
    diagnostics.mark("firstTilesDrawn");
    // Sorted these are 1, 3, 5, and index 1 gives the hoverP95Ms of 3 expected below.
    for (const double ms : {5.0, 1.0, 3.0}) diagnostics.recordHover(ms);
    diagnostics.watchdog().worst(); // readable at any time
    diagnostics.write();

    const std::string text = OrletTest::readFile(output);
    const auto json = OrletCore::Json::parse(text);
    ASSERT_TRUE(json) << text;
    // Comparing the whole object also catches a key that is missing or added. The stalls are taken
    // from the parsed report itself, because the live watchdog may have recorded some; this
    // comparison therefore says nothing about them, and their type is checked separately.
    EXPECT_EQ(*json, (nlohmann::json{
                         {"drillP95Ms", -1},
                         {"drillSamples", 0},
                         {"hoverP95Ms", 3},
                         {"hoverSamples", 3},
                         {"marks", {{"firstTilesDrawn", 9.0}, {"scanStarted", 2.5}}},
                         {"peakFootprintBytes", 123'456'789},
                         {"stallsOver100Ms", (*json)["stallsOver100Ms"]}, // the live watchdog's, below
                         {"worstMainThreadStallMs", diagnostics.watchdog().worst()},
                     }));
    EXPECT_TRUE((*json)["stallsOver100Ms"].is_array());
    // Zero works as the start because the text opens with a brace, so even the first key is found
    // at a later position.
    std::size_t last = 0;
    for (const char* key : {"\"drillP95Ms\"", "\"drillSamples\"", "\"hoverP95Ms\"", "\"hoverSamples\"", "\"marks\"",
                            "\"peakFootprintBytes\"", "\"stallsOver100Ms\"", "\"worstMainThreadStallMs\""}) {
        // The order is checked in the raw text, since a parsed object would sort its keys again
        // and hide how they were written. The quotes are part of the search, so a key cannot match
        // inside a longer one.
        const std::size_t found = text.find(key);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, last) << key << " in sorted order";
        last = found;
    }
    EXPECT_NE(text.find('\n'), std::string::npos) << "indented";
}

// The limit is strict: 100 is left out and 100.5 is kept. worst() looks at every answer, and the
// later 20 does not lower it.
TEST(Diagnostics, StallsCountOnlyAnswersOver100Milliseconds)
{
    OrletTest::TempDir folder;
    Diagnostics diagnostics(folder / "d.json", fixedOperations(std::make_shared<double>(0)));
    Diagnostics::Watchdog watchdog; // not started: only what is recorded here
    watchdog.record(100, at(1));
    watchdog.record(100.5, at(2));
    watchdog.record(20, at(3));
    EXPECT_EQ(watchdog.worst(), 100.5);
    const auto stalls = watchdog.recorded();
    ASSERT_EQ(stalls.size(), 1u) << "exactly 100 ms is no stall";
    EXPECT_EQ(stalls[0].ms, 100.5);
    EXPECT_EQ(stalls[0].at, at(2));
}

std::vector<std::string> threadNames()
{
    // Linux lists each thread of the process as a folder here, with its name in `comm`. The kernel
    // cuts such names to 15 characters, and "orlet.watchdog" has 14, so it can be compared in
    // full.
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// Needs the real clock and a main thread that really stops answering. The order is fixed: a first
// answer, a blocked stretch, then time to answer again.
TEST(Diagnostics, WatchdogTimesTheMainThreadsAnswers)
{
    OrletTest::TempDir folder;
    const Clock::time_point started = Clock::now();
    Diagnostics::Operations operations = Diagnostics::Operations::live();
    // Pinning the start to this moment makes the stall times in the report count from the
    // beginning of the test, however long the test program has been running.
    operations.processStart = [started] { return std::optional(started); };
    Diagnostics diagnostics(folder / "d.json", operations);

    // Once an answer has been timed the watchdog is known to be at work; blocking earlier could
    // pass unnoticed.
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return diagnostics.watchdog().worst() > 0; }));
    const auto names = threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "orlet.watchdog"), names.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the main thread does not answer
    // The late answer is given only when the main thread handles events again, so without this the
    // stall would not be recorded yet.
    settle(0.2);
    const auto stalls = diagnostics.watchdog().recorded();
    ASSERT_FALSE(stalls.empty());
    double longest = 0;
    for (const auto& stall : stalls) longest = std::max(longest, stall.ms);
    // A question may be put when part of the 500 ms has already passed, so the measured wait can
    // be shorter. Half the time leaves room for that and is still far above the 100 ms limit.
    EXPECT_GE(longest, 250);
    EXPECT_GE(diagnostics.watchdog().worst(), longest);

    // A stall is written as seconds since the process started and its latency.
    const auto json = diagnostics.report();
    ASSERT_EQ(json["stallsOver100Ms"].size(), stalls.size());
    EXPECT_EQ(json["stallsOver100Ms"][0]["ms"], stalls[0].ms);
    const double stallAt = json["stallsOver100Ms"][0]["at"].get<double>();
    // An answer held up by the sleep comes at least 0.5 seconds after `started`, so 0.4 leaves a
    // margin. The upper bound catches a time counted from some other origin.
    EXPECT_GT(stallAt, 0.4);
    EXPECT_LT(stallAt, std::chrono::duration<double>(Clock::now() - started).count());
}

// Two failures in one collector: an unknown process start changes what marks are measured from,
// and a missing parent folder makes the write fail with a message instead of an exception.
TEST(Diagnostics, MissingStartTimeAndUnwritableFile)
{
    OrletTest::TempDir folder;
    Diagnostics::Operations operations = fixedOperations(std::make_shared<double>(4));
    operations.processStart = [] { return std::optional<Clock::time_point>(); };
    const std::string output = folder / "missing/d.json";
    Diagnostics diagnostics(output, operations);
    // The clock reads 4 throughout, so the fallback start is at(4) and the mark below becomes 4 −
    // 4 = 0.
    EXPECT_EQ(diagnostics.processStart(), at(4)) << "marks count from when the collector was made";
    diagnostics.mark("volumeCardShown");
    EXPECT_EQ(diagnostics.report()["marks"]["volumeCardShown"], 0.0);
    testing::internal::CaptureStderr();
    diagnostics.write();
    // Taking the reason from the system keeps the comparison independent of the wording used by
    // the C library.
    const std::string missing = std::error_code(ENOENT, std::system_category()).message();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VeltraneOrlet: the diagnostics were not written: " + output + ": " + missing + "\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A report larger than the room left on a full disk, over an earlier one: the earlier report stays
// byte for byte and a line says that the new one was not written. 0 when all is well.
int writeOverAnEarlierReportOnAFullDisk()
{
    const OrletTest::TempDir dir;
    const std::string disk = dir.makeFolder("disk");
    // The private mounts come first, so that the small disk is mounted for this process only and
    // the rest of the system does not see it.
    if (!OrletTest::enterPrivateMounts()) return OrletTest::failedInChild("no private mounts");
    if (!OrletTest::mountSmallTmpfs(disk, 1 << 20)) return OrletTest::failedInChild("cannot mount");
    const std::string earlier = "{\"earlier\": \"" + std::string(20'000, 'e') + "\"}\n";
    // The earlier report has to be in place before the disk is filled, as afterwards there is no
    // room for it.
    const std::string output = dir.writeFile("disk/d.json", earlier);
    if (OrletTest::readFile(output) != earlier || !OrletTest::fillUntilRoomIs(disk, 0))
        return OrletTest::failedInChild("cannot fill the disk");
    Diagnostics diagnostics(output, fixedOperations(std::make_shared<double>(1)));
    // The earlier report takes about 20 KB. Emptying it first would still not free enough for 60
    // KB, so a write in place would lose the old report and fail all the same.
    for (int i = 0; i < 2000; ++i) diagnostics.mark("milestone " + std::to_string(i)); // some 60 KB of report

    testing::internal::CaptureStderr();
    diagnostics.write();
    const std::string said = testing::internal::GetCapturedStderr();
    if (OrletTest::readFile(output) != earlier) return OrletTest::failedInChild("the earlier report changed");
    const std::string line = "VeltraneOrlet: the diagnostics were not written: " + output + ": " +
                             std::error_code(ENOSPC, std::system_category()).message() + "\n";
    if (said != line) return OrletTest::failedInChild("said \"" + said + "\"");
    return 0;
}

TEST(DiagnosticsDeathTest, AReportThatDoesNotFitLeavesTheEarlierOne)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the watchdog's thread needs a process of its own
    // The function returns before _exit runs, so its folder and collector are already destroyed.
    // _exit then ends the child with the result as its status, without the exit handlers inherited
    // from the test program.
    EXPECT_EXIT(::_exit(writeOverAnEarlierReportOnAFullDisk()), ::testing::ExitedWithCode(0), "");
}

// The report goes into a regular file, or a new one, and nowhere else: whatever else lies at the
// path is left as it is, with a line on standard error, and the write returns at once. A FIFO
// would otherwise keep the program from ending, waiting for a reader.
TEST(Diagnostics, WritesOnlyIntoARegularFile)
{
    struct Case {
        const char* name;
        // Builds whatever lies at the path inside the folder of that case, so each row starts from
        // an empty one.
        std::function<std::string(const OrletTest::TempDir&)> make; // the path written to
        bool written;
    };
    const Case cases[] = {
        {"a new file", [](const OrletTest::TempDir& dir) { return dir / "new.json"; }, true},
        {"a regular file through a link",
         [](const OrletTest::TempDir& dir) {
             // The report must end up readable through the link, and the 9000 old bytes must be
             // gone, or the parse below fails.
             return dir.makeSymlink("link.json", dir.writeFile("kept.json", std::string(9000, 'x')));
         },
         true},
        {"a FIFO without a reader",
         [](const OrletTest::TempDir& dir) {
             const std::string path = dir / "fifo";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         false},
        {"a folder", [](const OrletTest::TempDir& dir) { return dir.makeFolder("folder.json"); }, false},
        {"a device", [](const OrletTest::TempDir&) { return std::string("/dev/null"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrletTest::TempDir folder;
        const std::string output = c.make(folder);
        Diagnostics diagnostics(output, fixedOperations(std::make_shared<double>(1)));
        testing::internal::CaptureStderr();
        // The write runs on its own thread so that the test can notice when it blocks; called
        // directly, a blocked write would hang the whole program.
        auto written = std::async(std::launch::async, [&] { diagnostics.write(); });
        const bool returned = written.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!returned) {
            // A reader lets the waiting write go on, so the test can end.
            const int reader = ::open(output.c_str(), O_RDONLY | O_NONBLOCK);
            written.wait();
            ::close(reader);
        }
        // The capture is ended before the assertion that may leave the test, so standard error is
        // restored either way.
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(returned) << "the write waited for a reader";
        if (c.written) {
            EXPECT_TRUE(OrletCore::Json::parse(OrletTest::readFile(output))) << "replaced whole";
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said, "VeltraneOrlet: the diagnostics were not written: " + output + " is not a regular file\n");
        }
    }

    // A FIFO with a reader waiting on it: opened, but nothing goes into it.
    OrletTest::TempDir folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer; O_NONBLOCK makes it return at once.
    // With this reader present an open for writing succeeds, so a refusal cannot come from the
    // open failing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Diagnostics diagnostics(fifo, fixedOperations(std::make_shared<double>(1)));
    testing::internal::CaptureStderr();
    diagnostics.write();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    char byte = 0;
    // With no writer left read() returns 0, and with one still open but silent it returns -1. A
    // result of 1 would mean that part of the report had gone in.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into it";
    ::close(reader);
}

} // namespace
