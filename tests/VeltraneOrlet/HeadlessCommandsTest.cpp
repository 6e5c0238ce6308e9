/*
 * Checks the command-line modes that print JSON from two sides. The parsing tests call parse
 * directly on tables of arguments, and the rest start the built program and look at its exit
 * status, standard output and standard error. Folder scans are compared with diskOracle's figures
 * for the same folder, so the expected counts and sizes are not written into the tests. runApp
 * starts the program, and scanOf builds on it where a test needs just the parsed object.
 */
#include "VeltraneOrlet/HeadlessCommands.hpp"

#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {
using VeltraneOrlet::HeadlessCommands::parse;
using VeltraneOrlet::HeadlessCommands::Request;
using Mode = Request::Mode;

// The program path goes in front because runProgram takes the whole command, program first.
// Without stdoutPath the output is captured in the result's out; with it, the child writes to that
// path instead, which is how a failing output is set up.
OrletTest::ProgramRun runApp(std::vector<std::string> arguments,
                             const std::optional<std::string>& stdoutPath = std::nullopt)
{
    arguments.insert(arguments.begin(), ORLET_APP_BINARY);
    return OrletTest::runProgram(std::move(arguments), stdoutPath);
}

// The dry run wins wherever it stands, and root then stays empty even if a path follows another
// switch: "--leftovers-dry-run --scan-json /r" gives leftoversDryRun and "". A switch that takes a
// root and has none after it is passed over, so it cannot displace a complete one.
TEST(HeadlessCommands, SwitchPrecedence)
{
    struct Case {
        std::vector<std::string> arguments; // after the program path
        Mode mode;
        std::string root;
    };
    const Case cases[] = {
        {{}, Mode::none, ""},
        {{"--scan-json"}, Mode::none, ""},                               // a switch at the end is ignored
        {{"--leftovers-dry-run", "--scan-json", "/r"}, Mode::leftoversDryRun, ""},
        {{"--scan-json", "/r", "--leftovers-dry-run"}, Mode::leftoversDryRun, ""},
        {{"--scan-json", "/r", "--duplicates-json"}, Mode::scan, "/r"},  // duplicates without a value
        {{"--duplicates-json", "/d", "--scan-json", "/r"}, Mode::duplicates, "/d"},
        {{"--scan-json", "--top"}, Mode::scan, "--top"},                 // the value is taken as it stands
        {{"--scan-json", "~/x"}, Mode::scan, "~/x"},
        {{"--scan-json", "/a", "--scan-json", "/b"}, Mode::scan, "/a"},  // the first switch counts
        {{"--snapshot", "/tmp/x.png", "--scan-json", "/r"}, Mode::scan, "/r"},
        {{"--Scan-json", "/r"}, Mode::none, ""},
    };
    for (const auto& c : cases) {
        // parse expects the list as main receives it, with the program path at index 0, so each
        // case's arguments start at index 1.
        std::vector<std::string> arguments{"/usr/bin/VeltraneOrlet"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Request request = parse(arguments);
        // The arguments are printed with a failure because the loop goes on through the remaining
        // rows and the line number alone would not tell which row failed.
        EXPECT_EQ(request.mode, c.mode) << testing::PrintToString(c.arguments);
        EXPECT_EQ(request.root, c.root) << testing::PrintToString(c.arguments);
    }
    EXPECT_EQ(parse({"--scan-json"}).mode, Mode::none) << "the program path is never a switch";
}

// 20 is the limit when "--top" is missing or its value is unusable: no number, trailing
// characters, a negative number or a second sign. 0 is a real limit and must not be mistaken for
// "not given". The 20-digit value exceeds the largest 64-bit signed integer, which has 19 digits,
// and falls back to 20 instead of being clamped.
TEST(HeadlessCommands, TopLimit)
{
    struct Case {
        std::vector<std::string> tail;
        std::int64_t limit;
    };
    const Case cases[] = {
        {{}, 20},
        {{"--top", "3"}, 3},
        {{"--top", "+3"}, 3}, // a leading "+" as the launch options' integers take it
        {{"--top", "+"}, 20},
        {{"--top", "+-3"}, 20},
        {{"--top", "++3"}, 20},
        {{"--top", "0"}, 0},
        {{"--top", "many"}, 20},
        {{"--top"}, 20},
        {{"--top", "-1"}, 20},
        {{"--top", "3x"}, 20},
        {{"--top", "99999999999999999999"}, 20},
        {{"--top", "5", "--top", "7"}, 5},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"app", "--scan-json", "/r"};
        arguments.insert(arguments.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(parse(arguments).childrenLimit, c.limit) << testing::PrintToString(c.tail);
    }
}

// Runs the program against three kinds of standard output: captured, a device that refuses writes,
// and a file with a size limit. The last has to be a regular file, since the limit does not apply
// to pipes.
TEST(HeadlessCommands, ProcessStatusAndStreams)
{
    OrletTest::TempDir dir;
    dir.writeFile("f", "x");

    EXPECT_EQ(runApp({"--duplicates-json", dir.path()}).status, 0);

    // The trailing "--duplicates-json" has no value, so this is still a scan.
    const auto scan = runApp({"--scan-json", dir.path(), "--duplicates-json"});
    EXPECT_EQ(scan.status, 0);
    ASSERT_TRUE(scan.out.ends_with("}\n"));
    // The parse result is an optional, so this checks that the text is valid JSON and not what it
    // holds.
    EXPECT_TRUE(OrletCore::Json::parse(scan.out)) << scan.out;

    // /dev/full can be opened like any file and fails on writing with ENOSPC, so the program has
    // to notice the error when it writes, not when it opens.
    const auto full = runApp({"--scan-json", dir.path()}, "/dev/full");
    EXPECT_NE(full.status, 0) << "output that cannot be written is a failure";
    EXPECT_NE(full.err.find("could not write"), std::string::npos);

    // Past the file-size limit a write fails with EFBIG; the program is not killed by SIGXFSZ.
    const auto limited = OrletTest::runProgram({"prlimit", "--fsize=16", ORLET_APP_BINARY, "--scan-json", dir.path()},
                                               dir.writeFile("out.json"));
    // Greater than 0 and not merely different from 0, because a death by signal must not pass for
    // an ordinary failure. The scan's JSON is longer than 16 bytes, so the limit is certain to be
    // hit.
    EXPECT_GT(limited.status, 0) << "ended by a signal";
    EXPECT_NE(limited.err.find("could not write"), std::string::npos);
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. Output that is not
// JSON becomes a null value, and looking up a key in a constant null value throws, so the calling
// test still fails.
nlohmann::json scanOf(const std::string& root, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments{"--scan-json", root};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto run = runApp(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return OrletCore::Json::parse(run.out).value_or(nlohmann::json());
}

TEST(HeadlessCommands, ScanObjectOfAFixtureFolder)
{
    OrletTest::TempDir dir;
    dir.writeFile("big/a", std::string(70'000, 'a'));
    // Both names lead to one inode. The links are asserted because the checks on hasHardLinks mean
    // nothing without them.
    ASSERT_EQ(::link((dir / "big/a").c_str(), (dir / "big/a2").c_str()), 0); // links within one entry
    dir.writeFile("one/x", std::string(20'000, 'x'));
    dir.makeFolder("two");
    ASSERT_EQ(::link((dir / "one/x").c_str(), (dir / "two/y").c_str()), 0); // links across two entries
    dir.writeFile("small.txt", "tiny");
    // The byte FF never occurs in valid UTF-8, while JSON text has to be valid Unicode, so the
    // program cannot write this name as it is.
    dir.writeFile("bad\xFF.bin", std::string(9'000, 'b'));

    const nlohmann::json scan = scanOf(dir.path());
    const auto oracle = OrletTest::diskOracle(dir.path());
    EXPECT_EQ(scan["root"], dir.path());
    EXPECT_EQ(scan["entries"], oracle.entries);
    EXPECT_EQ(scan["allocatedBytes"], oracle.fileBytes);
    EXPECT_EQ(scan["unreadable"], 0);
    EXPECT_EQ(scan["cloudFilesNotDownloaded"], 0);
    EXPECT_EQ(scan["otherVolumesSkipped"], 0);
    EXPECT_EQ(scan["cancelled"], false);
    EXPECT_GE(scan["durationSeconds"].get<double>(), 0.0);
    // Timings and memory differ from run to run, so only their type or lower bound is checked.
    EXPECT_TRUE(scan["firstProgressSeconds"].is_number());
    EXPECT_GT(scan["peakFootprintBytes"].get<std::uint64_t>(), 0u);

    const auto& children = scan["children"];
    // big, one, two, small.txt and the undecodable name make five entries, below the default limit
    // of 20, so none is cut off. Asserted because children[0] is read further down.
    ASSERT_EQ(children.size(), 5u);
    std::map<std::string, nlohmann::json> byPath;
    // Equal neighbours are allowed, and their order is left open. That is why the single entries
    // are looked up by path and not by position.
    for (std::size_t k = 0; k < children.size(); ++k) {
        if (k > 0) {
            EXPECT_GE(children[k - 1]["allocatedBytes"], children[k]["allocatedBytes"]) << "largest first";
        }
        byPath[children[k]["path"].get<std::string>()] = children[k];
    }
    EXPECT_EQ(children[0]["path"], dir / "big");
    EXPECT_EQ(byPath.at(dir / "big")["hasHardLinks"], false) << "links within one entry mark nothing";
    // Both folders are marked, since the file's space is not freed while the other folder still
    // holds a name for it.
    EXPECT_EQ(byPath.at(dir / "one")["hasHardLinks"], true);
    EXPECT_EQ(byPath.at(dir / "two")["hasHardLinks"], true);
    EXPECT_EQ(byPath.at(dir / "small.txt")["isFolder"], false);
    EXPECT_EQ(byPath.at(dir / "one")["isFolder"], true);
    EXPECT_EQ(byPath.count(dir / "bad\xEF\xBF\xBD.bin"), 1u) << "an undecodable name is written with U+FFFD";

    // Asserted first, because reading an absent key of a constant JSON object is undefined in
    // nlohmann::json.
    ASSERT_TRUE(scan.contains("volume"));
    const auto& volume = scan["volume"];
    const auto total = volume["total"].get<std::uint64_t>(), free = volume["free"].get<std::uint64_t>(),
               used = volume["used"].get<std::uint64_t>(),
               important = volume["availableForImportantUsage"].get<std::uint64_t>();
    EXPECT_GT(total, 0u);
    // The figures are unsigned, so each difference is guarded against wrapping below zero. With
    // free 30, important 40 gives 10 purgeable and important 25 gives 0; with total 100, used 80
    // and free 30 the other volumes get 0, not a huge number.
    EXPECT_EQ(volume["purgeable"], important > free ? important - free : 0);
    EXPECT_EQ(volume["otherVolumes"], total > used + free ? total - used - free : 0);
    // used comes from the same scan object, so writes by other programs between two runs cannot
    // upset the comparison.
    EXPECT_EQ(scan["notMeasuredBytes"], used > oracle.fileBytes ? used - oracle.fileBytes : 0);

    // The limit shortens the list of the same five entries, and 0 means an empty list, not an
    // unlimited one.
    EXPECT_EQ(scanOf(dir.path(), {"--top", "2"})["children"].size(), 2u);
    EXPECT_EQ(scanOf(dir.path(), {"--top", "0"})["children"].size(), 0u);
}

// Searches the raw text, because a parser would undo the escapes and lose the order of the keys. A
// path such as /tmp/x has to appear as \/tmp\/x.
TEST(HeadlessCommands, WritesSolidiEscapedAndSortedKeys)
{
    OrletTest::TempDir dir;
    dir.writeFile("f", "x");
    const auto run = runApp({"--scan-json", dir.path()});
    std::string escaped;
    for (const char c : dir.path()) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    EXPECT_NE(run.out.find("\"root\": \"" + escaped + "\""), std::string::npos) << run.out;
    // find gives the first occurrence. The entries under "children" use "allocatedBytes" too, but
    // in sorted order the top-level key comes before them.
    EXPECT_LT(run.out.find("\"allocatedBytes\""), run.out.find("\"cancelled\""));
    EXPECT_LT(run.out.find("\"peakFootprintBytes\""), run.out.find("\"root\""));
}

TEST(HeadlessCommands, RootWhoseVolumeCannotBeReadHasNoVolumeFigures)
{
    OrletTest::TempDir dir;
    const nlohmann::json scan = scanOf(dir / "missing");
    // The keys are left out altogether, not written as null or 0, so a reader has to test for
    // them. The check of root below also shows that a real object was parsed, as an empty result
    // would lack these keys too.
    EXPECT_FALSE(scan.contains("volume"));
    EXPECT_FALSE(scan.contains("notMeasuredBytes"));
    EXPECT_EQ(scan["root"], dir / "missing");
}

TEST(HeadlessCommands, AMissingRootIsNamedOnStandardError)
{
    OrletTest::TempDir dir;
    dir.writeFile("f", "x");
    for (const char* mode : {"--scan-json", "--duplicates-json"}) {
        SCOPED_TRACE(mode);
        const auto missing = runApp({mode, dir / "missing"});
        EXPECT_EQ(missing.status, 0) << "scripts may rely on the status";
        EXPECT_TRUE(OrletCore::Json::parse(missing.out)) << missing.out;
        // Compared as a whole, so a second line or any other message on standard error fails the
        // test as well.
        EXPECT_EQ(missing.err, "VeltraneOrlet: cannot read " + (dir / "missing") + ": No such file or directory\n");

        EXPECT_EQ(runApp({mode, dir.path()}).err, "") << "a readable root says nothing";
        EXPECT_EQ(runApp({mode, dir / "f"}).err, "") << "a file root is read as itself";
    }
    EXPECT_EQ(runApp({"--duplicates-json", dir / "missing"}).out, "{\n  \"groups\": []\n}\n");
}

// Runs over a real system tree, which must not change between the two readings and needs at least
// three entries. "--top 3" shortens the children only; the totals still cover the whole tree.
TEST(HeadlessCommands, UsrAgreesWithDuAndFind)
{
    const auto oracle = OrletTest::diskOracle("/usr");
    const nlohmann::json scan = scanOf("/usr", {"--top", "3"});
    EXPECT_EQ(scan["entries"], oracle.entries);
    EXPECT_EQ(scan["allocatedBytes"], oracle.fileBytes);
    EXPECT_EQ(scan["children"].size(), 3u);
}

} // namespace
