/*
 * Runs the program's duplicates mode as a child process and checks its JSON, its exit status and
 * its message when output fails. A TempHome comes first in each test, because the search is bound
 * to the home folder: copies inside it are grouped, and copies elsewhere are not reported.
 */
#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The duplicates mode over a temporary home folder: the copies inside it, with the home's
// Library and hidden folders left out, in the finder's order.
TEST(HeadlessDuplicates, GroupsOfAFixtureHome)
{
    OrletTest::TempHome home;
    // Both sets take 3,600,000 bytes in total, but keeping one file of each would free 2,400,000
    // for the three copies and 1,800,000 for the two. The expected order agrees with the space to
    // be freed; by file size it would be the other way round.
    const std::string three(1'200'000, 'a'), two(1'800'000, 'b');
    home.writeFile("Documents/a.bin", three);
    home.writeFile("Music/a.bin", three);
    home.writeFile("Music/sub/a again.bin", three);
    home.writeFile("Pictures/b.bin", two);
    home.writeFile("Pictures/b copy.bin", two);
    // Same content as the two pictures, so a search that entered these folders would show four
    // files in the second group.
    home.writeFile("Library/Caches/b.bin", two);
    home.writeFile(".cache/b.bin", two);
    // An identical pair one byte short of a million. The result has no group for it, as files of
    // this size are too small to be reported.
    home.writeFile("Documents/small-1", std::string(999'999, 'c'));
    home.writeFile("Documents/small-2", std::string(999'999, 'c'));

    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--duplicates-json", home.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Asserted because back() on an empty string is undefined.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_NE(run.out.find("\\/Documents\\/a.bin"), std::string::npos) << "solidi are escaped";
    EXPECT_LT(run.out.find("\"bytes\""), run.out.find("\"files\""));
    EXPECT_LT(run.out.find("\"files\""), run.out.find("\"suggestedKeep\""));

    const auto json = OrletCore::Json::parse(run.out);
    ASSERT_TRUE(json.has_value()) << run.out;
    // The order of the files counts too. It is not plain byte order: a space sorts before a dot in
    // ASCII, which would put "b copy.bin" ahead of "b.bin".
    const nlohmann::json expected = {
        {"groups",
         {
             {{"bytes", 1'200'000},
              {"files", {home / "Documents/a.bin", home / "Music/a.bin", home / "Music/sub/a again.bin"}}},
             {{"bytes", 1'800'000},
              {"files", {home / "Pictures/b.bin", home / "Pictures/b copy.bin"}}},
         }},
    };
    // The files were written moments apart, so which is newest is left open: the suggestion is one
    // of the group's files.
    ASSERT_EQ(json->at("groups").size(), 2u);
    // Compared key by key, because the expected objects have no suggestedKeep and would not equal
    // the whole groups.
    for (std::size_t g = 0; g < 2; ++g) {
        EXPECT_EQ(json->at("groups")[g]["bytes"], expected["groups"][g]["bytes"]);
        EXPECT_EQ(json->at("groups")[g]["files"], expected["groups"][g]["files"]);
        const auto& files = json->at("groups")[g]["files"];
        EXPECT_NE(std::find(files.begin(), files.end(), json->at("groups")[g]["suggestedKeep"]), files.end());
    }
}

TEST(HeadlessDuplicates, RootOutsideHomeFindsNothing)
{
    OrletTest::TempHome home;
    OrletTest::TempDir elsewhere;
    // Two identical files that differ from a reportable pair in where they lie, so the empty
    // result is not for want of equal content.
    elsewhere.writeFile("a", std::string(1'000'000, 'x'));
    elsewhere.writeFile("b", std::string(1'000'000, 'x'));
    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--duplicates-json", elsewhere.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\n  \"groups\": []\n}\n");
}

// The home is empty, yet the program still has an empty list of groups to write, so the full
// device is reached.
TEST(HeadlessDuplicates, AFailedWriteIsReported)
{
    OrletTest::TempHome home;
    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--duplicates-json", home.path()}, "/dev/full");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("could not write to standard output"), std::string::npos) << run.err;
}

} // namespace
