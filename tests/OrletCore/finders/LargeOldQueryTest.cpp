/*
 * Checks the query that lists large files and packages, optionally only those unused for some time
 * or of certain kinds. A made-up tree with its own clock and access times pins down filtering,
 * order and cancellation to the byte and the second. Scanned temporary folders cover what depends
 * on the real disk: files removed or rewritten after the scan, access times, and files held open
 * by another process. In those tests the scan must come before the change, since the tree is the
 * record that the disk is compared with.
 */
#include "OrletCore/finders/LargeOldQuery.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "tests/support/ChildProcess.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <chrono>
#include <string>
#include <vector>

namespace OrletCore {
namespace {

using Clock = std::chrono::system_clock;
using OrletTest::TreeEntry;
using std::chrono::minutes;
using std::chrono::seconds;
using ::testing::Contains;
using ::testing::ElementsAreArray;

// Every path counts as writable, so the rights of the account running the tests do not affect that
// answer.
SafetyPolicy policyFor(const std::string& home)
{
    return SafetyPolicy({.home = home,
                         .applicationFolders = std::vector<std::string>{},
                         .systemRoots = {},
                         .canonicalizer = PathCanonicalizer(""),
                         .dataHome = home + "/.local/share"},
                        {.isWritable = [](const std::string&) { return true; }});
}

// The root must come without a slash at its end, because one character more than its length is cut
// off. The rows' order is kept, so comparing the result with a list also checks the sorting.
std::vector<std::string> relativePaths(const std::vector<LargeOldQuery::Row>& rows, const std::string& root)
{
    std::vector<std::string> paths;
    for (const auto& row : rows) paths.push_back(row.item.url.substr(root.size() + 1));
    return paths;
}

// A made-up tree of a folder whose files exist on disk, so that every candidate gets its item (a
// blocked one, since the disk does not match the made-up sizes).
struct BuiltTree {
    static constexpr std::int32_t ageMinute = 29'000'000; // the boundary of the age cases
    static constexpr double unusedFor = 3600;
    // Exactly 3600 seconds after the boundary minute. "aged/at-limit.txt" is thus unused for just
    // the limit and passes, while "aged/newer.txt", a minute younger, has 3540 seconds and does
    // not.
    const Clock::time_point now = Clock::time_point(minutes(ageMinute)) + seconds(3600);

    // Must stay declared above the tree: members are initialised in this order, and building the
    // tree writes files into the folder.
    OrletTest::TempDir dir;
    FileTree tree;
    std::int64_t detached = 0;

    BuiltTree() : tree(build(dir)) {}

    static FileTree build(const OrletTest::TempDir& dir)
    {
        const NodeFlags package = NodeFlags::folder | NodeFlags::package;
        // "exact.mov" and "short.mov" tell size on disk from length: 1000 allocated bytes pass a
        // minimum of 1000 with a length of 1, and 999 fail with a length of 50,000. The package is
        // to be listed as a whole, so "huge.mov" must not get a row of its own. "tie-b.pdf" comes
        // before "tie-a.pdf" so that sorting ties by name would show. The link and the dataless
        // file are large enough to be listed, but must not be.
        const std::vector<TreeEntry> entries = {
            {.path = "Movies/exact.mov", .allocated = 1000, .logical = 1},
            {.path = "Movies/short.mov", .allocated = 999, .logical = 50'000},
            {.path = "Apps/Tool.app", .flags = package},
            {.path = "Apps/Tool.app/Contents/huge.mov", .allocated = 5000},
            {.path = "Big folder", .flags = NodeFlags::folder},
            {.path = "Big folder/inner.zip", .allocated = 2500},
            {.path = "link.mov", .allocated = 3000, .flags = NodeFlags::symlink},
            {.path = "cloud.mov", .allocated = 3000, .flags = NodeFlags::dataless},
            {.path = "hard-a.dmg", .allocated = 1500, .logical = 1500, .inode = 77, .links = 2},
            {.path = "hard-b.dmg", .allocated = 1500, .logical = 1500, .inode = 77, .links = 2},
            {.path = "odd.bin", .allocated = 1200, .kind = static_cast<FileKind>(9)},
            {.path = "tie-b.pdf", .allocated = 1100},
            {.path = "tie-a.pdf", .allocated = 1100},
            {.path = "Trashed", .flags = NodeFlags::folder},
            {.path = "Trashed/old.vmdk", .allocated = 4000},
            {.path = "aged/at-limit.txt", .allocated = 1000, .modifiedMinutes = ageMinute},
            {.path = "aged/newer.txt", .allocated = 1000, .modifiedMinutes = ageMinute + 1},
            {.path = "opened.txt", .allocated = 1000},
        };
        for (const TreeEntry& e : entries) {
            // The folder flag is asked first because a package carries it too, and so "Tool.app"
            // becomes a folder before the file inside it is written. A dataless entry has no
            // branch of its own and is written as an ordinary file.
            if (e.flags.contains(NodeFlags::folder)) dir.makeFolder(e.path);
            else if (e.flags.contains(NodeFlags::symlink)) dir.makeSymlink(e.path, "exact.mov");
            else dir.writeFile(e.path, "x");
        }
        return OrletTest::makeTree(dir.path(), entries);
    }

    // value() throws for a path that is not in the tree, so a misspelt name stops the test at
    // once. Looking nodes up by path each time also avoids relying on indices from before a
    // removal.
    std::int64_t node(const std::string& relative) const
    {
        return tree.indexOfPath(dir / relative, PathCanonicalizer("")).value();
    }

    // "opened.txt" was read a minute before `now`; every other path, the package included, says
    // it was read then too, which only a regular file may use.
    LargeOldQuery::Operations operations() const
    {
        const std::string opened = dir / "opened.txt";
        const std::string package = dir / "Apps/Tool.app";
        // Copied into the lambda along with both paths, so the operations stay usable after this
        // method returns.
        const Clock::time_point read = now - minutes(1);
        return {.lastUsed = {
                    .times = [=](const std::string& path) -> std::optional<platform::FileTimes> {
                        // With no times from the disk, the row falls back on the scanned
                        // modification time.
                        if (path != opened && path != package) return std::nullopt;
                        // The modification lies at the epoch, well before the access. This matters
                        // because an access older than the last modification is not accepted as an
                        // opening.
                        return platform::FileTimes{.birth = std::nullopt, .modified = Clock::time_point{},
                                                   .accessed = read, .isRegularFile = true, .device = 1};
                    },
                    .recordsAccessTimes = [](const std::string&) { return std::optional<bool>(true); },
                }};
    }

    std::vector<LargeOldQuery::Row> run(const LargeOldQuery& query,
                                        const std::function<bool()>& isCancelled = [] { return false; }) const
    {
        return query.run(tree, policyFor(dir.path()), now, {}, isCancelled, operations());
    }
};

TEST(LargeOldQuery, ListsFilesAndPackagesThatPassTheFilter)
{
    BuiltTree f;
    // At 4000 bytes "Trashed/old.vmdk" would pass most of the minimums below; once its folder is
    // out of the tree, no case may list it.
    f.tree.remove({f.node("Trashed")});
    // Exactly one of the two hard links carries the group's size.
    const bool aCarries = !f.tree.flags(f.node("hard-a.dmg")).contains(NodeFlags::linkCountedElsewhere);
    const std::string hard = aCarries ? "hard-a.dmg" : "hard-b.dmg";
    ASSERT_TRUE(f.tree.flags(f.node(aCarries ? "hard-b.dmg" : "hard-a.dmg")).contains(NodeFlags::linkCountedElsewhere));

    // Makes sure the tree really stores the stray number, since otherwise the cases on kinds would
    // prove nothing about it.
    ASSERT_EQ(f.tree.kinds()[static_cast<std::size_t>(f.node("odd.bin"))], 9);

    // In row order: 5000, 2500, 1500 and 1200 bytes, two files of 1100, then four of 1000. Equal
    // sizes keep the order of the entries.
    const std::vector<std::string> everything = {"Apps/Tool.app", "Big folder/inner.zip", hard,
                                                 "odd.bin",       "tie-b.pdf",            "tie-a.pdf",
                                                 "Movies/exact.mov", "aged/at-limit.txt", "aged/newer.txt",
                                                 "opened.txt"};
    // An empty set of kinds admits every kind. With the age limit, "opened.txt" drops out because
    // it was opened 60 seconds ago and the limit is 3600. The package stays although the
    // operations report the same access for it, since its scanned date is used. The cases with a
    // minimum of 1 let in the 999 bytes of "short.mov".
    const struct {
        const char* name;
        LargeOldQuery query;
        std::vector<std::string> expected;
    } cases[] = {
        {"size on disk at the minimum, any age", {1000, std::nullopt, {}}, everything},
        {"one byte more", {1001, std::nullopt, {}},
         {"Apps/Tool.app", "Big folder/inner.zip", hard, "odd.bin", "tie-b.pdf", "tie-a.pdf"}},
        {"unused for at least the limit: last opened or, failing that, modified",
         {1000, BuiltTree::unusedFor, {}},
         {"Apps/Tool.app", "Big folder/inner.zip", hard, "odd.bin", "tie-b.pdf", "tie-a.pdf", "Movies/exact.mov",
          "aged/at-limit.txt"}},
        {"only videos: a stray kind number is not one", {1, std::nullopt, {FileKind::video}},
         {"Movies/exact.mov", "Movies/short.mov"}},
        {"other kinds: a stray kind number is one", {1, std::nullopt, {FileKind::other}}, {"odd.bin"}},
        {"two kinds", {1, std::nullopt, {FileKind::application, FileKind::diskImage}}, {"Apps/Tool.app", hard}},
        {"nothing that large", {5001, std::nullopt, {}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(relativePaths(f.run(c.query), f.dir.path()), ElementsAreArray(c.expected)) << c.name;

    const auto rows = f.run({1000, std::nullopt, {}});
    const auto package = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.index == f.node("Apps/Tool.app"); });
    ASSERT_NE(package, rows.end());
    EXPECT_EQ(package->bytes, 5000u);
    EXPECT_EQ(package->kind, FileKind::application);
    EXPECT_EQ(package->lastUsed, (LastUsed{Clock::time_point{}, LastUsed::Source::lastModified}))
        << "a package's date is the scanned one";
    // The slash binds tighter than the plus, so the full path is joined first and the prefix then
    // goes before it.
    EXPECT_EQ(package->id(), "largeOld:" + f.dir / "Apps/Tool.app");
    EXPECT_EQ(package->item.module, DeletionModule::largeOld);
    const auto odd = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.index == f.node("odd.bin"); });
    ASSERT_NE(odd, rows.end());
    EXPECT_EQ(odd->kind, FileKind::other);
    const auto opened = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.index == f.node("opened.txt"); });
    ASSERT_NE(opened, rows.end());
    EXPECT_EQ(opened->lastUsed, (LastUsed{f.now - minutes(1), LastUsed::Source::lastOpened}));
}

TEST(LargeOldQuery, CancellationReturnsTheRowsMadeSoFarSorted)
{
    // Here "Trashed" stays in the tree, so its file is one of the candidates.
    const BuiltTree f;
    const LargeOldQuery query{1000, std::nullopt, {}};
    EXPECT_TRUE(f.run(query, [] { return true; }).empty());

    int asked = 0;
    // The question comes before each candidate. Calls 1 to 3 answer false and let three rows be
    // made; call 4 answers true and ends the run, and a total of 4 shows that it is not asked
    // again.
    const auto rows = f.run(query, [&] { return ++asked > 3; });
    EXPECT_EQ(asked, 4);
    const std::vector<std::int64_t> candidates = query.candidates(f.tree);
    ASSERT_GE(candidates.size(), 4u);
    std::vector<std::int64_t> firstThree(candidates.begin(), candidates.begin() + 3);
    // The sort is stable because equal sizes are expected to keep the candidates' order in the
    // rows too.
    std::stable_sort(firstThree.begin(), firstThree.end(),
                     [&](std::int64_t a, std::int64_t b) { return f.tree.allocated(a) > f.tree.allocated(b); });
    std::vector<std::int64_t> indices;
    for (const auto& row : rows) indices.push_back(row.index);
    EXPECT_EQ(indices, firstThree);
    // If these three were in size order already, a run that forgot to sort after being cancelled
    // would pass as well.
    EXPECT_NE(firstThree, std::vector<std::int64_t>(candidates.begin(), candidates.begin() + 3))
        << "the fixture's first candidates are not already in size order";
}

// A real folder, scanned, then changed behind the scan's back.
TEST(LargeOldQuery, ChecksEachRowAgainstTheDisk)
{
    OrletTest::TempDir dir;
    // As long as the minimum used below, so a file filled with it qualifies only if all of its
    // bytes take up space on disk.
    const std::string block(65536, 'b');
    const std::string kept = dir.writeFile("Downloads/kept.bin", block);
    // A name that is not UTF-8: its date is read by the name's own bytes.
    const std::string opened = dir.writeFile("Downloads/opened-\xFF.bin", block);
    const std::string gone = dir.writeFile("Downloads/gone.bin", block);
    const std::string rewritten = dir.writeFile("Downloads/rewritten.bin", block);
    const std::string sparse = dir.writeFile("Downloads/sparse.bin");
    // Stretches the length without writing any data, so a query that went by length would list
    // this file.
    ASSERT_EQ(::truncate(sparse.c_str(), 100'000'000), 0);
    // Read before it was written (an unpacked copy keeps such a time): not trusted.
    const struct timespec keptTimes[2] = {{1'500'000'000, 0}, {1'600'000'123, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), keptTimes, 0), 0);
    // The first entry is the access time and the second the modification time. Here the access is
    // the later one and counts as an opening; for "kept.bin" above it is the earlier one and is
    // passed over.
    const struct timespec openedTimes[2] = {{1'700'000'000, 5}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, opened.c_str(), openedTimes, 0), 0);

    const ScanCancellation never;
    const FileTree tree = TreeScanner::scan(dir.path(), 2, never, [](const ScanProgress&) {}).tree;
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    // The content grows by four bytes while the tree keeps the old figures, so the row still
    // appears but is blocked.
    dir.writeFile("Downloads/rewritten.bin", block + "more");

    const Clock::time_point now = Clock::time_point(seconds(1'800'000'000));
    const auto rows = LargeOldQuery{65536, std::nullopt, {}}.run(tree, policyFor(dir.path()), now, {});
    ASSERT_THAT(relativePaths(rows, dir.path()),
                ::testing::UnorderedElementsAre("Downloads/kept.bin", "Downloads/opened-\xFF.bin", "Downloads/rewritten.bin"))
        << "the sparse file's length is not its size on disk; the gone file has no row";
    for (const auto& row : rows) {
        const std::string name = row.item.title;
        EXPECT_GE(row.bytes, 65536u) << name;
        if (name == "kept.bin") {
            EXPECT_EQ(row.item.blockedReason, std::nullopt);
            // The whole-number division gives 26,666,668 minutes, or 1,600,000,080 seconds, which
            // is 43 less than the time set on the file.
            EXPECT_EQ(row.lastUsed, (LastUsed{Clock::time_point(minutes(1'600'000'123 / 60)),
                                              LastUsed::Source::lastModified}))
                << "the scanned time, rounded down to the minute";
        } else if (row.item.url == opened) {
            EXPECT_EQ(row.lastUsed, (LastUsed{Clock::time_point(seconds(1'700'000'000) + std::chrono::nanoseconds(5)),
                                              LastUsed::Source::lastOpened}));
        } else {
            EXPECT_EQ(row.item.blockedReason, "Changed since the scan \u2014 scan again");
        }
    }
    // The epoch is handed in as the date to fall back on. It comes back unchanged for "kept.bin",
    // whose access time is passed over, and is not needed for the opened file.
    EXPECT_EQ(LastUsedReader::read(opened, Clock::time_point{}).source, LastUsed::Source::lastOpened);
    EXPECT_EQ(LastUsedReader::read(kept, Clock::time_point{}), (LastUsed{Clock::time_point{}, LastUsed::Source::lastModified}));
}

TEST(LargeOldQuery, APackageIsOpenByWhoeverHoldsAFileInsideIt)
{
    OrletTest::TempDir dir;
    const std::string inner = dir.writeFile("Downloads/Viewer.app/Contents/Resources/data.bin", std::string(8192, 'd'));
    // The counterpart: a file of the same size that the child does not open, so its row must name
    // no process.
    dir.writeFile("Downloads/loose.bin", std::string(8192, 'l'));
    const ScanCancellation never;
    const FileTree tree = TreeScanner::scan(dir.path(), 2, never, [](const ScanProgress&) {}).tree;
    // The child leaves the file open on purpose. It has to be started before the snapshot of open
    // files is taken.
    const OrletTest::Child child([&] { ::open(inner.c_str(), O_RDONLY); });

    const auto openFiles = InUseChecker::openFileSnapshot(::getpid());
    const auto rows = LargeOldQuery{1, std::nullopt, {}}.run(tree, policyFor(dir.path()), Clock::now(), openFiles);
    ASSERT_THAT(relativePaths(rows, dir.path()), ::testing::UnorderedElementsAre("Downloads/Viewer.app", "Downloads/loose.bin"));
    for (const auto& row : rows) {
        if (row.item.title == "Viewer.app") EXPECT_THAT(row.openBy, ::testing::ElementsAre(child.use()));
        else EXPECT_TRUE(row.openBy.empty());
    }
}

TEST(LargeOldQuery, DefaultsAndEquality)
{
    const LargeOldQuery query;
    EXPECT_EQ(query.minimumBytes, 100'000'000u);
    EXPECT_EQ(query.unusedFor, 31'536'000.0);
    EXPECT_TRUE(query.kinds.empty());
    EXPECT_EQ(query, (LargeOldQuery{100'000'000, 31'536'000.0, {}}));
    // These two differ from the defaults in a single field, first the age limit and then the
    // kinds, so a comparison that skipped either field would fail.
    EXPECT_NE(query, (LargeOldQuery{100'000'000, std::nullopt, {}}));
    EXPECT_NE(query, (LargeOldQuery{100'000'000, 31'536'000.0, {FileKind::video}}));
    EXPECT_EQ((LargeOldQuery{1, std::nullopt, {}}), (LargeOldQuery{1, std::nullopt, {}}));
}

TEST(LargeOldQuery, RunsOnItsOwnThread)
{
    OrletTest::TempDir dir;
    dir.writeFile("big.bin", std::string(8192, 'b'));
    const ScanCancellation never;
    auto tree = std::make_shared<const FileTree>(TreeScanner::scan(dir.path(), 2, never, [](const ScanProgress&) {}).tree);
    // The callback uses this by reference from the other thread, so it must outlive the callback.
    // A second call would throw, since a promise takes only one value.
    std::promise<std::pair<std::string, std::size_t>> done;
    LargeOldQuery{1, std::nullopt, {}}.runInBackground(tree, policyFor(dir.path()), [&](std::vector<LargeOldQuery::Row> rows) {
        done.set_value({platform::currentThreadName(), rows.size()});
    });
    // get() waits until the callback has delivered its value; the test has no other point at which
    // it waits for the background run.
    EXPECT_EQ(done.get_future().get(), (std::pair<std::string, std::size_t>{"orlet.large-old", 1}));
}

} // namespace
} // namespace OrletCore
