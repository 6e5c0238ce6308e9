/*
 * Runs the finder of empty folders on real temporary homes and compares its rows with what was put
 * on disk. A test makes folders, scans them into a tree, then runs the finder on that tree, so
 * anything changed on disk after the scan is a difference the finder has to notice for itself. The
 * fixture's operations look at its clock and its table of answers when they are called, which lets
 * one tree serve several runs with different dates, tags or icons. Two tests swap in other
 * operations: the live ones for names that are not UTF-8, and an inspection that notes its thread.
 */
#include "OrletCore/finders/EmptyFolderFinder.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "OrletCore/support/Text.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {
using namespace OrletCore;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using Inspection = EmptyFolderFinder::FolderInspection;

// A temporary home on disk, scanned as the application scans it, and a finder whose clock,
// folder inspection and iCloud question are counted and answered from tables.
struct FinderFixture {
    OrletTest::TempHome home;
    // Moving the clock forward ages birth times along with modification times. Setting the files'
    // dates back would age only the latter, since a birth time cannot be set that way.
    Clock::time_point now = Clock::now() + 365 * 24h; // everything on disk is a year old
    std::map<std::string, Inspection> answers;        // by path below home
    std::vector<std::string> inspected;                // below home, in call order
    int nowCalls = 0;
    int iCloudCalls = 0;
    bool iCloudOn = false;

    void folders(std::initializer_list<const char*> paths) const
    {
        for (const char* p : paths) home.makeFolder(p);
    }

    // Drops the home path and the slash after it, so the path must lie below home: with home
    // "/tmp/h", "/tmp/h/a/b" gives "a/b". Home itself would make substr start past the end and
    // throw.
    std::string below(const std::string& path) const { return path.substr(home.path().size() + 1); }

    // The operations hold a pointer to this fixture, so a finder must not outlive it. For the same
    // reason a later change to the clock or the answers also reaches finders made earlier.
    EmptyFolderFinder finder()
    {
        EmptyFolderFinder::Operations ops;
        ops.now = [this] {
            ++nowCalls;
            return now;
        };
        ops.inspect = [this](const std::string& path) {
            inspected.push_back(below(path));
            const auto it = answers.find(below(path));
            // A folder missing from the table gets an inspection with no tag, no icon and no
            // dates, which leaves the scan's own date to decide its age.
            return it == answers.end() ? Inspection{} : it->second;
        };
        ops.iCloudDesktopDocuments = [this](const std::string& h) {
            EXPECT_EQ(h, home.path());
            ++iCloudCalls;
            return iCloudOn;
        };
        return EmptyFolderFinder(std::move(ops));
    }

    FileTree scan() const { return TreeScanner::scan(home.path(), 2, ScanCancellation(), {}).tree; }

    SafetyPolicy policy() const
    {
        return SafetyPolicy({.home = home.path(), .systemRoots = {}, .canonicalizer = PathCanonicalizer("")},
                            {.isWritable = [](const std::string&) { return true; }});
    }

    // The listed folders below home, in row order.
    std::vector<std::string> listed(const std::vector<EmptyFolderFinder::Row>& rows) const
    {
        std::vector<std::string> paths;
        for (const auto& row : rows) paths.push_back(below(row.item.url));
        return paths;
    }
};

// Works on a copy, so the caller's vector keeps its order. It serves the checks on which folders
// appear, where the order by size is not the point.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(EmptyFolderFinder, ListsTheTopmostFolderOfEachNestTwoLevelsBelowHome)
{
    FinderFixture f;
    // First-level folders are not listed themselves, so "top/inner" stands for its nest and not
    // "top". The branches under "Library", "Dropbox" and ".cache" give nothing, while a "Dropbox"
    // one level further down is an ordinary folder. A folder holding ".git" is left out with
    // everything below it, even the empty "code/repo/empty".
    f.folders({"top/inner", "nest/b/c/d", "pair/one/two", "full/x", "Library/a/b", "Dropbox/a/b", "code/r/.git",
               "code/repo/.git/objects", "code/repo/empty/deeper", ".cache/a/b", "Projects/Dropbox/old"});
    // A lone .DS_Store does not stop a folder from counting as empty, so "ds/only" is expected.
    // The notes.txt below is what keeps "full/x" out.
    f.home.writeFile("ds/only/.DS_Store", "x");
    f.home.writeFile("full/x/notes.txt", "keep");
    f.home.writeFile("full/.DS_Store", "x");
    const FileTree tree = f.scan();
    const SafetyPolicy policy = f.policy();

    // Kept in byte order, where capitals come before small letters, because it is compared with
    // sorted lists.
    const std::vector<std::string> expected = {"Projects/Dropbox", "ds/only", "nest/b", "pair/one", "top/inner"};
    const std::vector<EmptyFolderFinder::Row> rows = f.finder().run(tree, f.home.path(), policy);
    EXPECT_EQ(sorted(f.listed(rows)), expected);
    // Only the folders that passed every structural test were looked at on disk; the clock and
    // the iCloud question were asked once.
    EXPECT_EQ(sorted(f.inspected), expected);
    EXPECT_EQ(f.nowCalls, 1);
    EXPECT_EQ(f.iCloudCalls, 1);

    // The count includes the listed folder: "nest/b" with "c" and "d" inside makes 3. A folder
    // that holds no other adds nothing to its detail text.
    const std::map<std::string, std::pair<std::int64_t, std::string>> nests = {
        {"nest/b", {3, " \u00B7 holds 3 empty folders"}},
        {"pair/one", {2, " \u00B7 holds 2 empty folders"}},
        {"Projects/Dropbox", {2, " \u00B7 holds 2 empty folders"}},
        {"top/inner", {1, ""}},
        {"ds/only", {1, ""}},
    };
    for (const auto& row : rows) {
        const std::string path = row.item.url;
        // at() throws for a folder that is not in the table, so an unexpected row cannot slip
        // through unchecked.
        const auto& [count, suffix] = nests.at(f.below(path));
        EXPECT_EQ(row.nestedCount, count) << path;
        EXPECT_EQ(row.item.detail, path + suffix);
        EXPECT_EQ(row.item.id, "emptyFolders:" + path);
        EXPECT_EQ(row.item.module, DeletionModule::emptyFolders);
        EXPECT_FALSE(row.item.preselected);
        EXPECT_EQ(row.item.blockedReason, std::nullopt) << path;
        EXPECT_EQ(tree.walkedPath(row.index), path);
        EXPECT_EQ(row.bytes, tree.allocated(row.index));
        EXPECT_EQ(row.modified, tree.modified(row.index));
    }

    // The home folder may be given through a link: it is resolved first.
    const std::string link = f.home.makeSymlink("../" + f.home.path().substr(f.home.path().rfind('/') + 1) + "-link", f.home.path());
    EXPECT_EQ(f.finder().run(tree, link, policy), rows);
    // The link stands beside the home folder, not inside it, so it is removed separately.
    OrletTest::removeTree(link);
}

TEST(EmptyFolderFinder, ATaggedIconedOrRecentTopFolderHidesItsWholeNest)
{
    FinderFixture f;
    f.folders({"nest/b/c/d"});
    const FileTree tree = f.scan();
    const Clock::time_point recent = f.now - 24h;
    const Inspection cases[] = {
        {.tagged = true},
        {.customIcon = true},
        {.birth = recent},
        {.modified = recent},
    };
    for (const Inspection& c : cases) {
        f.answers = {{"nest/b", c}};
        // Inspections are appended across runs, so the list must start empty for each case.
        f.inspected.clear();
        EXPECT_TRUE(f.finder().run(tree, f.home.path(), f.policy()).empty());
        // One inspection shows that a rejected top folder ends the matter: the finder does not go
        // on to offer "nest/b/c", which is just as empty.
        EXPECT_EQ(f.inspected, std::vector<std::string>{"nest/b"});
    }
}

TEST(EmptyFolderFinder, ANameThatIsNotUtf8IsInspectedAsItsOwnFolder)
{
    // "\xE9" is a Latin-1 "e" with an accent: the names' decoded forms name nothing on the disk,
    // so an inspection through them would find no tags and no dates.
    FinderFixture f;
    const std::string tagged = f.home.makeFolder("t/tagged\xE9");
    const std::string recent = f.home.makeFolder("t/recent\xE9");
    f.home.makeFolder("t/plain\xE9");
    // Without user attributes the folder would stay untagged and be listed, and the first check
    // would fail.
    if (::lsetxattr(tagged.c_str(), "user.xdg.tags", "Red", 3, 0) != 0) GTEST_SKIP() << "no user attributes here";
    // Made just now, but dated a year back: only its birth time tells that it is new.
    std::filesystem::last_write_time(recent, std::filesystem::file_time_type::clock::now() - 365 * 24h);
    // The scan has to follow the change of date; otherwise the tree would hold the newer date, and
    // the folder would count as changed since the scan.
    const FileTree tree = f.scan();
    EmptyFolderFinder::Operations live = EmptyFolderFinder::Operations::live();
    live.iCloudDesktopDocuments = [](const std::string&) { return false; };
    EmptyFolderFinder finder(std::move(live));

    finder.minimumAge = std::nullopt;
    const auto rows = finder.run(tree, f.home.path(), f.policy());
    EXPECT_EQ(sorted(f.listed(rows)), (std::vector<std::string>{"t/plain\xE9", "t/recent\xE9"})) << "the tag is read";
    for (const auto& row : rows) EXPECT_EQ(row.item.detail, Text::decodeLossy(row.item.url));

    // With no birth time, the folder dated a year back would look old enough and be listed.
    if (!Inspection::read(recent).birth) GTEST_SKIP() << "this file system keeps no birth times";
    finder.minimumAge = EmptyFolderFinder::defaultMinimumAge;
    EXPECT_TRUE(finder.run(tree, f.home.path(), f.policy()).empty()) << "every folder was made moments ago";
}

TEST(EmptyFolderFinder, MinimumAgeTakesTheLatestOfTheThreeDates)
{
    FinderFixture f;
    f.folders({"a/old"});
    const FileTree tree = f.scan();
    // A date exactly here is old enough, and one second later is not. In the last case the birth
    // is 31 days back but the modification falls a second short of 30 days, and the later of the
    // two decides.
    const Clock::time_point cutOff = f.now - 30 * 24h;
    const struct {
        Inspection inspection;
        bool listed;
    } cases[] = {
        {{}, true},
        {{.birth = f.now - 10 * 24h}, false}, // created ten days ago, scanned as a year old
        {{.birth = cutOff}, true},            // exactly at the cut-off
        {{.birth = cutOff + 1s}, false},
        {{.birth = cutOff - 24h, .modified = cutOff + 1s}, false},
    };
    for (const auto& c : cases) {
        f.answers = {{"a/old", c.inspection}};
        EXPECT_EQ(f.finder().run(tree, f.home.path(), f.policy()).size(), c.listed ? 1u : 0u);
    }

    // The scan's own date counts too: a day's age is not thirty.
    f.answers.clear();
    f.now = Clock::now() + 24h;
    EXPECT_TRUE(f.finder().run(tree, f.home.path(), f.policy()).empty());

    // Without a minimum age the recent folder is listed and the clock is never read.
    f.nowCalls = 0;
    EmptyFolderFinder anyAge = f.finder();
    anyAge.minimumAge = std::nullopt;
    EXPECT_EQ(anyAge.run(tree, f.home.path(), f.policy()).size(), 1u);
    EXPECT_EQ(f.nowCalls, 0);
    EXPECT_EQ(EmptyFolderFinder().minimumAge, EmptyFolderFinder::defaultMinimumAge);
}

TEST(EmptyFolderFinder, RowsComeLargestFirstThenInNodeOrder)
{
    FinderFixture f;
    f.home.writeFile("s/a/.DS_Store", "x");
    f.home.writeFile("s/big/.DS_Store", std::string(200'000, 'x'));
    // The one-byte files are meant to tie on size, so that the order of the nodes has to settle
    // their places.
    f.home.writeFile("s/c/.DS_Store", "x");
    f.home.writeFile("s/d/.DS_Store", "x");
    const FileTree tree = f.scan();
    const auto rows = f.finder().run(tree, f.home.path(), f.policy());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(f.below(rows[0].item.url), "s/big");
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_GE(rows[k - 1].bytes, rows[k].bytes);
        if (rows[k - 1].bytes == rows[k].bytes) {
            EXPECT_LT(rows[k - 1].index, rows[k].index);
        }
    }
}

TEST(EmptyFolderFinder, GoneFoldersAreLeftOutAndChangedOnesListedBlocked)
{
    FinderFixture f;
    f.folders({"x/gone", "x/changed", "x/same"});
    const FileTree tree = f.scan();
    std::filesystem::remove(f.home / "x/gone");
    // Three hours are far more than the minute to which scanned times are rounded, so the change
    // cannot be lost in the rounding.
    std::filesystem::last_write_time(f.home / "x/changed", std::filesystem::file_time_type::clock::now() - 3h);

    EmptyFolderFinder finder = f.finder();
    finder.minimumAge = std::nullopt;
    const auto rows = finder.run(tree, f.home.path(), f.policy());
    ASSERT_EQ(sorted(f.listed(rows)), (std::vector<std::string>{"x/changed", "x/same"}));
    for (const auto& row : rows) {
        const bool changed = f.below(row.item.url) == "x/changed";
        EXPECT_EQ(row.item.blockedReason, changed ? std::optional<std::string>("Changed since the scan \u2014 scan again")
                                                  : std::nullopt);
    }
}

TEST(EmptyFolderFinder, NothingToListInAnEmptyOrRootOnlyTree)
{
    FinderFixture f;
    EXPECT_TRUE(f.finder().run(FileTree(f.home.path()), f.home.path(), f.policy()).empty());
    const FileTree rootOnly = f.scan();
    // The one node is the root, which makes this a different case from the tree without a scan
    // above.
    ASSERT_EQ(rootOnly.count(), 1);
    EXPECT_TRUE(f.finder().run(rootOnly, f.home.path(), f.policy()).empty());
    EXPECT_TRUE(f.inspected.empty());
}

TEST(EmptyFolderFinder, RunsOnTheTidyThreadThroughBlockingWork)
{
    FinderFixture f;
    f.folders({"a/b"});
    const FileTree tree = f.scan();
    const SafetyPolicy policy = f.policy();
    EmptyFolderFinder finder = f.finder();
    std::string inspectedOn;
    // Runs inside the finder's run, so the name it notes is that of the thread doing the work. The
    // variable is captured by reference and read only after the run has returned.
    finder.operations.inspect = [&](const std::string&) {
        inspectedOn = platform::currentThreadName();
        return Inspection{};
    };
    const auto rows = BlockingWork::runAndWait("orlet.tidy", [&] { return finder.run(tree, f.home.path(), policy); });
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(inspectedOn, "orlet.tidy");
}

} // namespace
