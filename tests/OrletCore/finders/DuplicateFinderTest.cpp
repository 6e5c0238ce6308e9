/*
 * Checks how duplicate files are found, confirmed, ordered and turned into deletion items. A test
 * either describes a home folder in memory through a fake disk, where stamps, failures and reads
 * can be bent at will, or writes real files and scans them. In both cases a file tree goes into
 * the finder, which picks candidates by path, flags and size, compares those of equal length and
 * returns groups. The tree is the state at scan time and the disk the state at comparison time, so
 * many tests change the disk after the tree entry exists. The later tests build groups by hand and
 * check the choice of the copy to keep, the deletion items and the reasons that block them.
 */
#include "OrletCore/finders/DuplicateFinder.hpp"

#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"

#include "tests/support/FakeContentDisk.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {
using namespace OrletCore;
using OrletTest::FakeContentDisk;
using OrletTest::makeTree;
using OrletTest::TreeEntry;

// Decimal megabyte, also the default minimum of candidatePaths. The minimum is inclusive: a file
// of 1,000,000 bytes is a candidate and one of 999,999 is not.
constexpr std::uint64_t mb = 1'000'000;

// Makes a group member by hand, without running the finder. Without a stamp argument the file
// carries an empty stamp, which is enough where only paths matter.
DuplicateFile copyAt(std::string path, FileStamp stamp = {}, bool mayShareBlocks = false)
{
    DuplicateFile file;
    file.path = std::move(path);
    file.stamp = stamp;
    file.mayShareBlocks = mayShareBlocks;
    return file;
}

// A policy over the home in which every folder is writable.
SafetyPolicy writablePolicy(const OrletTest::TempHome& home)
{
    // Since every folder counts as writable and there are no system roots, a blocked reason in
    // these tests comes from the location, the name or the stamp of a copy, not from permissions.
    return SafetyPolicy({.home = home.path(),
                         .applicationFolders = std::nullopt,
                         .systemRoots = {},
                         .canonicalizer = PathCanonicalizer(""),
                         .dataHome = home.dataHome()},
                        {.isWritable = [](const std::string&) { return true; }, .isRestricted = {}});
}

// The candidates' paths below the root.
std::vector<std::string> candidatePaths(const FileTree& tree, const std::string& home, std::uint64_t minimum = mb)
{
    std::vector<std::string> paths;
    // Node 0 is the root of the tree. Its length plus one for the slash is cut from each path:
    // with root "/h", "/h/a.bin" loses three characters and becomes "a.bin". The finder's order is
    // kept, so comparisons check the order too.
    const std::string root = tree.walkedPath(0);
    for (const std::int64_t i : DuplicateFinder(minimum).candidates(tree, home))
        paths.push_back(tree.walkedPath(i).substr(root.size() + 1));
    return paths;
}

TEST(DuplicateFinder, CandidatesInsideTheHomeFolder)
{
    // Each entry differs from the plain "a.bin" in one respect, so a wrong result points at one
    // rule. Sizes are at least the minimum except for "short.bin" and the folder "Tool.app", so
    // the other omissions must come from path or flags.
    const std::vector<TreeEntry> homeEntries = {
        {.path = "a.bin", .logical = mb},
        {.path = "short.bin", .logical = mb - 1},
        {.path = ".hidden.bin", .logical = mb},
        {.path = ".cache/x.bin", .logical = mb},
        {.path = "src/node_modules/x.bin", .logical = mb},
        {.path = "Library/x.bin", .logical = mb},
        {.path = "Documents/Library/x.bin", .logical = mb},
        {.path = "Tool.app", .flags = NodeFlags::folder | NodeFlags::package},
        {.path = "Tool.app/x.bin", .logical = mb},
        {.path = "link", .flags = NodeFlags::symlink, .logical = mb},
        {.path = "cloud.bin", .flags = NodeFlags::dataless, .logical = mb},
        {.path = "second-link.bin", .flags = NodeFlags::linkCountedElsewhere, .logical = mb},
        {.path = "clone.bin", .flags = NodeFlags::mayShareBlocks, .logical = 2 * mb},
    };
    // "Documents/Library/x.bin" stays because only the Library directly below home is left out,
    // not every folder of that name. "clone.bin" stays because possibly shared blocks do not rule
    // a file out; they matter later, in the note of its deletion item.
    const std::vector<std::string> searched = {"a.bin", "Documents/Library/x.bin", "clone.bin"};

    // The home folder scanned itself.
    EXPECT_EQ(candidatePaths(makeTree("/h", homeEntries), "/h"), searched);

    // A folder above the home folder: only what lies inside home, with home's Library left out.
    std::vector<TreeEntry> above = {{.path = "other/a.bin", .logical = mb}, {.path = "Library/y.bin", .logical = mb}};
    // Taken by value, since the path is rewritten while homeEntries stays as it is.
    // "Library/y.bin" above lies outside "/users/ann" and is left out for that reason, while
    // "ann/Library/x.bin" is left out as home's own Library.
    for (TreeEntry e : homeEntries) {
        e.path = "ann/" + e.path;
        above.push_back(e);
    }
    std::vector<std::string> searchedBelow;
    for (const auto& p : searched) searchedBelow.push_back("ann/" + p);
    EXPECT_EQ(candidatePaths(makeTree("/users", above), "/users/ann"), searchedBelow);

    // A root inside the home folder, and roots where nothing is searched.
    const std::vector<TreeEntry> flat = {{.path = "a.bin", .logical = mb}};
    // The tree below is the same single file each time and only the root's path varies, so the
    // rules must look at the folders above the root too. "/hx/a" shows that home is matched as a
    // whole path component: sharing the leading characters "/h" does not put a folder inside it.
    const struct {
        const char* root;
        std::size_t found;
    } roots[] = {
        {"/h/Documents", 1},     {"/h/Documents/Library", 1}, {"/elsewhere", 0},
        {"/h/Library/Caches", 0}, {"/h/Library Archive", 0},   {"/h/.config/x", 0},
        {"/h/src/node_modules", 0}, {"/hx/a", 0},
    };
    for (const auto& r : roots) EXPECT_EQ(candidatePaths(makeTree(r.root, flat), "/h").size(), r.found) << r.root;
}

// One file of the fake disk per entry, all of one folder "/h", for runs of the finder.
struct FakeHome {
    // The disk and the entries must describe the same files, which add() ensures. A test that
    // changes only one of them afterwards plays a change made after the scan.
    FakeContentDisk disk;
    std::vector<TreeEntry> entries;
    // Raised before use, so the first file gets 11. Distinct numbers matter: two paths with the
    // same identity count as one file and not as two copies.
    std::uint64_t inode = 10;

    // Records the file in the tree and on the disk with the same size and inode. The returned
    // reference is to the file on the disk, so changing its stamp leaves the tree entry as
    // scanned.
    FakeContentDisk::File& add(const std::string& name, std::string content, std::int64_t modified = 0)
    {
        entries.push_back({.path = name, .allocated = content.size(), .logical = content.size(), .inode = ++inode});
        FakeContentDisk::File file;
        // The size has to be read here, before the content is moved away on the next line.
        file.stamp = {.identity = {1, inode}, .size = content.size(), .modified = {modified, 0}, .isDirectory = false};
        file.content = std::move(content);
        return disk.add("/h/" + name, std::move(file));
    }
    // Built anew from the entries on each call, so an entry pushed later appears only in trees
    // made after it.
    FileTree tree() const { return makeTree("/h", entries); }
    std::vector<DuplicateGroup> run(std::uint64_t minimum = 1, const DuplicateFinder::Progress& progress = {},
                                    const DuplicateFinder::IsCancelled& isCancelled = {})
    {
        // The minimum defaults to 1 so that small contents take part. The empty last argument
        // leaves the limits on threads, open files and buffers at their defaults.
        return DuplicateFinder(minimum, disk.operations(), {}).run(tree(), "/h", progress, isCancelled);
    }
};

// Keeps the order of the groups and of the files in each, so an expected value written out in full
// also fixes both orders.
std::vector<std::vector<std::string>> pathsOf(const std::vector<DuplicateGroup>& groups)
{
    std::vector<std::vector<std::string>> result;
    for (const auto& g : groups) {
        result.emplace_back();
        for (const auto& f : g.files) result.back().push_back(f.path);
    }
    return result;
}

TEST(DuplicateFinder, SamplesHeadAndTailThenComparesEveryByte)
{
    // Two files of a length, equal or differing in one byte.
    const struct {
        // The lengths lie around the edges of the samples. With a head and a tail of 4096 bytes
        // each, a file of 8193 bytes has just offset 4096 in neither: the head ends at 4095 and
        // the tail starts at 4097. A difference there shows only when every byte is compared.
        std::size_t length;
        std::optional<std::size_t> differsAt;
    } cases[] = {
        {4096, std::nullopt}, {4096, 4095}, {4097, std::nullopt}, {4097, 4096}, {4097, 0},
        {8192, 4096}, {8193, 4096}, {20'000, 10'000}, {3 << 20, std::nullopt}, {3 << 20, 2 << 20},
    };
    for (const auto& c : cases) {
        FakeHome home;
        std::string content(c.length, 'a');
        // Every seventh byte depends on its position, for example offset 252 holds 252 % 251 = 1,
        // and the pattern repeats only after 7 * 251 = 1757 bytes. In uniform content, comparing
        // pieces from different offsets would go unnoticed.
        for (std::size_t k = 0; k < content.size(); k += 7) content[k] = static_cast<char>(k % 251);
        home.add("one", content);
        // Flips the lowest bit of one byte. The first file already has its own copy of the
        // content, so only "two" differs.
        if (c.differsAt) content[*c.differsAt] ^= 1;
        home.add("two", content);
        const auto groups = home.run();
        EXPECT_EQ(groups.size(), c.differsAt ? 0u : 1u) << c.length;
    }
}

TEST(DuplicateFinder, ChangedFilesAndSecondPathsAreLeftOut)
{
    FakeHome home;
    const std::string content(50'000, 'c');
    home.add("kept-1", content);
    home.add("kept-2", content);
    // The tree still holds the inode given by add(), while the disk now reports 999. The content
    // is equal, so only the identity can keep this path out of the group.
    home.add("replaced", content).stamp.identity.inode = 999; // another file at the path now
    home.add("grown", content).stamp.size += 1;               // lstat sees another length
    home.add("gone", content);
    home.add("unopenable", content).opens = false;
    // Lies inside the 50,000 bytes, so the file opens and its beginning can be read before the
    // failure. A partly read file must not count as equal.
    home.add("unreadable", content).failsFrom = 30'000;
    FileTree tree = home.tree();
    home.disk.at("/h/gone").stamp = {}; // lstat fails below
    auto ops = home.disk.operations();
    // Taken out before the replacement, because the wrapper has to call the earlier function;
    // calling ops.status from inside it would call itself.
    const auto status = ops.status;
    ops.status = [status](const std::string& path) {
        return path == "/h/gone" ? std::nullopt : status(path);
    };
    // The same file again, reached through a second folder (a bind mount).
    home.entries.push_back({.path = "mnt/kept-1", .allocated = content.size(), .logical = content.size(),
                            .inode = home.entries[0].inode});
    // The copied entry keeps its stamp, so both paths have the identity {1, 11}. Offering one of
    // them as a duplicate would mean deleting the only file behind both.
    home.disk.add("/h/mnt/kept-1", home.disk.at("/h/kept-1"));
    ops = home.disk.operations();
    ops.status = [status](const std::string& path) { return path == "/h/gone" ? std::nullopt : status(path); };
    const auto groups = DuplicateFinder(1, ops, {}).run(home.tree(), "/h");
    // Of eight paths with the same content two remain. The problem files drop out one by one and
    // do not spoil the group for the rest.
    EXPECT_EQ(pathsOf(groups), (std::vector<std::vector<std::string>>{{"/h/kept-1", "/h/kept-2"}}));
}

TEST(DuplicateFinder, ProgressOrderAndCancellation)
{
    FakeHome home;
    const std::string five(5 * mb, '5'), ten(10 * mb, 't'), small(2 * mb, 's');
    for (const char* name : {"five-a", "five-b", "five-c"}) home.add(name, five);
    home.add("ten-a", ten);
    home.add("ten-b", ten);
    home.add("small-a", small);
    home.add("small-b", small);
    home.add("small-c", std::string(2 * mb, 'x'));
    // No other file has this length, so it is never compared and adds nothing to the total
    // expected below.
    home.add("single", std::string(3 * mb, 'z'));

    std::vector<DuplicateProgress> reports;
    const auto groups = home.run(mb, [&](const DuplicateProgress& p) { reports.push_back(p); });
    // Equal estimates of 10 MB: the longer copies first.
    EXPECT_EQ(pathsOf(groups), (std::vector<std::vector<std::string>>{
                                   {"/h/ten-a", "/h/ten-b"}, {"/h/five-a", "/h/five-b", "/h/five-c"},
                                   {"/h/small-a", "/h/small-b"}}));
    // Files of equal length form a class, and a class counts with all its files: two of 10 MB,
    // three of 5 MB and three of 2 MB. "small-c" is included, since its content is known to differ
    // only after it was read.
    const std::uint64_t total = 20 * mb + 15 * mb + 6 * mb;
    EXPECT_EQ(reports, (std::vector<DuplicateProgress>{
                           {0, total, 0}, {20 * mb, total, 1}, {35 * mb, total, 2}, {total, total, 3}}));

    // Cancelled after the first class: its group only; cancelled from the start: one report.
    reports.clear();
    // The first report comes before any comparison and the second after the 10 MB class, so
    // cancellation takes hold between the first class and the second.
    const auto partial = home.run(mb, [&](const DuplicateProgress& p) { reports.push_back(p); },
                                  [&] { return reports.size() >= 2; });
    EXPECT_EQ(pathsOf(partial), (std::vector<std::vector<std::string>>{{"/h/ten-a", "/h/ten-b"}}));
    reports.clear();
    // The total is worked out before the first check for cancellation matters, so even this run
    // reports the full 41 MB with nothing compared.
    EXPECT_TRUE(home.run(mb, [&](const DuplicateProgress& p) { reports.push_back(p); }, [] { return true; }).empty());
    EXPECT_EQ(reports, (std::vector<DuplicateProgress>{{0, total, 0}}));

    // Nothing to compare: one report of nothing.
    FakeHome none;
    none.add("only", five);
    reports.clear();
    none.run(1, [&](const DuplicateProgress& p) { reports.push_back(p); });
    EXPECT_EQ(reports, (std::vector<DuplicateProgress>{{0, 0, 0}}));
}

TEST(DuplicateFinder, CancelledWhileComparingKeepsOnlyConfirmedGroups)
{
    FakeHome home;
    // Three classes, expected in the order 3 MB, 2 MB, 1.5 MB. They hold 6, 6 and 3 MB in all, so
    // the cancelled second class can be told from the third by the bytes reported.
    home.add("three-a", std::string(3 * mb, '3'));
    home.add("three-b", std::string(3 * mb, '3'));
    for (const char* name : {"two-a", "two-b", "two-c"}) home.add(name, std::string(2 * mb, '2'));
    home.add("one-a", std::string(1'500'000, '1'));
    home.add("one-b", std::string(1'500'000, '1'));

    // Cancelled once the 2 MB files are read past their samples.
    std::vector<DuplicateProgress> reports;
    bool cancelled = false;
    auto ops = home.disk.operations();
    const auto read = ops.read;
    // Two reports mean that the 3 MB class is finished and the 2 MB class is being read. An offset
    // of exactly sampleBytes is the first read after the head sample. The read itself still
    // succeeds, so the class ends through cancellation and not through a failed read.
    ops.read = [&](int handle, std::uint64_t offset, std::span<char> into) {
        if (reports.size() == 2 && offset == DuplicateFinder::sampleBytes) cancelled = true;
        return read(handle, offset, into);
    };
    const auto groups = DuplicateFinder(1, ops, {.threads = 1, .openFiles = 16, .bufferBytes = 64u << 20})
                            .run(home.tree(), "/h", [&](const DuplicateProgress& p) { reports.push_back(p); },
                                 [&] { return cancelled; });
    EXPECT_EQ(pathsOf(groups), (std::vector<std::vector<std::string>>{{"/h/three-a", "/h/three-b"}}));
    ASSERT_EQ(reports.size(), 3u) << "the class it stopped in is reported, the next one is never started";
    // 6 MB of the finished class plus 6 MB of the interrupted one: the latter counts in full. Its
    // three files are in fact equal, but they were not compared to the end, so the number of
    // groups stays at 1.
    EXPECT_EQ(reports[2].bytesCompared, 12 * mb);
    EXPECT_EQ(reports[2].groupsFound, 1);
    // Cancelling in the middle of a class must still close the handles that were open for it.
    EXPECT_EQ(home.disk.openNow(), 0u);
}

TEST(DuplicateFinder, SuggestsTheNewestThenShortestThenSmallestPath)
{
    const auto file = [](std::string path, std::int64_t modifiedSeconds) {
        FileStamp stamp;
        stamp.modified = {modifiedSeconds, 0};
        return copyAt(std::move(path), stamp);
    };
    // The date goes before the length: the newer file wins although its path is longer.
    EXPECT_EQ(DuplicateFinder::suggestKeep(std::vector{file("/h/a", 1), file("/h/bb", 2)}), "/h/bb");
    // 10,413,792,000 seconds are about 1.04e19 nanoseconds, more than the 9.22e18 a signed 64-bit
    // number can hold. Dates folded into one such count would overflow and could make the later
    // file look older, so seconds have to be compared as such.
    EXPECT_EQ(DuplicateFinder::suggestKeep(std::vector{file("/h/now", 1'700'000'000), file("/h/in-2300", 10'413'792'000)}),
              "/h/in-2300");
    EXPECT_EQ(DuplicateFinder::suggestKeep(std::vector{file("/h/bbb", 2), file("/h/cc", 2)}), "/h/cc");
    // Length is counted in characters, not bytes. In UTF-8 both paths take 5 bytes, and the tie
    // would go to "/h/ab" as the smaller path; counted in characters it is 4 against 5.
    EXPECT_EQ(DuplicateFinder::suggestKeep(std::vector{file("/h/é", 2), file("/h/ab", 2)}), "/h/é");
    EXPECT_EQ(DuplicateFinder::suggestKeep(std::vector{file("/h/b", 2), file("/h/a", 2)}), "/h/a");
}

TEST(DuplicateFinder, ClustersCompareWholeFiles)
{
    OrletTest::TempDir dir;
    const std::string a = dir.writeFile("a", std::string(300'000, 'x'));
    const std::string b = dir.writeFile("b", std::string(300'000, 'y'));
    const std::string c = dir.writeFile("c", std::string(300'000, 'x'));
    const std::string shorter = dir.writeFile("d", std::string(299'999, 'x'));
    const auto file = [](const std::string& path) {
        return copyAt(path, *FileStamp::of(path));
    };
    const std::vector files = {file(a), file(b), file(c), file(shorter)};
    // Unlike run(), this returns files without a twin too, each as a cluster of its own. Clusters
    // follow the order in which their first file was given, hence {a, c}, {b}, {d}.
    const auto clusters = DuplicateFinder::identicalClusters(files);
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0], (std::vector{files[0], files[2]}));
    EXPECT_EQ(clusters[1], (std::vector{files[1]}));
    EXPECT_EQ(clusters[2], (std::vector{files[3]}));
    // A cancelled comparison gives no clusters at all, so a caller cannot take a partial answer
    // for a complete one.
    EXPECT_TRUE(DuplicateFinder::identicalClusters(files, [] { return true; }).empty());

    EXPECT_TRUE(DuplicateFinder::bytesEqual(a, c));
    EXPECT_FALSE(DuplicateFinder::bytesEqual(a, b));
    EXPECT_FALSE(DuplicateFinder::bytesEqual(a, shorter));
    // A file that cannot be read is never equal to anything, so a failure cannot pass for a
    // confirmed copy.
    EXPECT_FALSE(DuplicateFinder::bytesEqual(a, dir / "missing"));
}

TEST(DuplicateFinder, FindsCopiesOnDiskAndSkipsChangedOnes)
{
    OrletTest::TempHome home;
    const std::string content(1'500'000, 'q');
    home.writeFile("Documents/a.bin", content);
    home.writeFile("Music/a copy.bin", content);
    home.writeFile("Music/replaced.bin", content);
    // As long as the other files but of different content, so the bytes have to tell it apart. If
    // the link to it were followed, the link and its target would appear as a second group.
    home.writeFile("Music/link-target.bin", std::string(1'500'000, 'l'));
    std::filesystem::create_symlink(home / "Music/link-target.bin", home / "Music/link.bin");
    ScanCancellation never;
    const ScanResult scan = TreeScanner::scan(home.path(), 2, never, {});
    // Replaced after the scan by a file of the same content: another inode.
    // (Made before the old one goes, so the inode cannot be reused.)
    home.writeFile("Music/new.bin", content);
    // The tree was scanned before this, so it still holds the old inode for this path and knows
    // nothing of "new.bin".
    std::filesystem::rename(home / "Music/new.bin", home / "Music/replaced.bin");

    const auto groups = DuplicateFinder().run(scan.tree, home.path());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].bytes, content.size());
    EXPECT_EQ(pathsOf(groups)[0], (std::vector<std::string>{home / "Documents/a.bin", home / "Music/a copy.bin"}));
    EXPECT_EQ(groups[0].id(), home / "Documents/a.bin");
    // The group carries the stamp of the file as it is on disk, which deletion items later compare
    // against to notice a change.
    EXPECT_EQ(groups[0].files[0].stamp, *FileStamp::of(home / "Documents/a.bin"));
}

TEST(DuplicateFinder, ACopyWrittenToWhileItIsComparedIsLeftOut)
{
    // Three copies, of which the third is written to while it is read. Its bytes stay the same,
    // so only what fstat says of it at the end tells: another length, another modification time,
    // or only another change time (a writer that set the modification time back).
    const struct {
        const char* what;
        void (*write)(FakeContentDisk::File&);
    } writes[] = {
        {"length", [](FakeContentDisk::File& f) { f.rewrittenStamp.size += 1; }},
        {"modification time", [](FakeContentDisk::File& f) { f.rewrittenStamp.modified.nanoseconds += 1; }},
        {"change time", [](FakeContentDisk::File& f) { f.rewrittenStamp.changed.nanoseconds += 1; }},
    };
    const struct {
        const char* what;
        std::size_t length;
        std::size_t openFiles; // 0: as many as the search likes
    } shapes[] = {
        {"head and tail are the whole file", 6'000, 0},
        {"read chunk by chunk, the handles held", 3 << 20, 0},
        {"read chunk by chunk, one handle at a time", 3 << 20, 1},
    };
    for (const auto& shape : shapes) {
        for (const auto& write : writes) {
            SCOPED_TRACE(std::string(shape.what) + ", " + write.what);
            FakeHome home;
            const std::string content(shape.length, 'w');
            home.add("one", content);
            home.add("two", content);
            FakeContentDisk::File& written = home.add("three", content);
            // Half of the length, 3000 or 1,572,864 bytes, so the change falls within the reading
            // and the stamp taken at the start still looks right.
            written.rewrittenFrom = shape.length / 2;
            // Has to come before the write: each write alters one field of this stamp, and
            // everything else must match the stamp the file started with.
            written.rewrittenStamp = written.stamp;
            write.write(written);
            const auto groups =
                DuplicateFinder(1, home.disk.operations(), {.threads = 1, .openFiles = shape.openFiles}).run(home.tree(), "/h");
            // The other two were compared completely and still form a group; the changed copy
            // takes only itself out.
            EXPECT_EQ(pathsOf(groups), (std::vector<std::vector<std::string>>{{"/h/one", "/h/two"}}));
            EXPECT_EQ(home.disk.openNow(), 0u) << "every handle is closed";
        }
    }
}

TEST(DuplicateFinder, ACopyRewrittenWithItsOldDateIsLeftOutOnDisk)
{
    // While the second copy is read, the same byte is written back into it and its modification
    // time put back: its content and its stamp are as before, only its change time moved on.
    OrletTest::TempHome home;
    // Large enough that a file is not read in one go, which the rewrite below needs: it waits for
    // a read beyond offset 0.
    const std::string content(3 << 20, 'd');
    home.writeFile("Documents/one.bin", content);
    const std::string two = home.writeFile("Documents/two.bin", content);
    // The file system's clock may count in ticks: wait until a change made now gets another
    // change time than the copies have.
    struct stat written{};
    ASSERT_EQ(::stat(two.c_str(), &written), 0);
    // Writes the probe again on every pass, without sleeping, until its change time differs from
    // that of the second copy. Without this wait the rewrite could fall into the same clock tick
    // and leave no trace.
    for (struct stat probe{}; ::stat(home.writeFile("probe").c_str(), &probe) == 0;)
        if (probe.st_ctim.tv_sec != written.st_ctim.tv_sec || probe.st_ctim.tv_nsec != written.st_ctim.tv_nsec) break;
    std::filesystem::remove(home / "probe");
    ScanCancellation never;
    const ScanResult scan = TreeScanner::scan(home.path(), 2, never, {});

    // The pass without a rewrite is the control: it shows that the wrapped operations alone do not
    // lose the group.
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "left alone");
        DuplicateFinder::Operations ops = DuplicateFinder::Operations::live();
        std::map<int, std::string> paths; // by open handle
        bool rewritten = false;
        // The capture copies the live function before ops.open is replaced. A read is told only
        // the handle, so the path is noted here; when a number is used again after a close, the
        // next open overwrites the old entry.
        ops.open = [&paths, open = ops.open](const std::string& path, const FileStamp& expected,
                                             platform::ReadPattern pattern) {
            const auto handle = open(path, expected, pattern);
            if (handle) paths[*handle] = path;
            return handle;
        };
        ops.read = [&, read = ops.read](int handle, std::uint64_t offset, std::span<char> into) {
            // Acts once, on a later read of the second copy, when its beginning may already have
            // been read. The expectation after the run makes sure this point was really reached,
            // as otherwise the test would prove nothing.
            if (rewrite && !rewritten && offset > 0 && paths[handle] == two) {
                rewritten = true;
                const int fd = ::open(two.c_str(), O_WRONLY | O_CLOEXEC);
                EXPECT_EQ(::pwrite(fd, "d", 1, 0), 1);
                // futimens takes the access time first and the modification time second. It cannot
                // set the change time; the call itself moves that forward.
                const struct timespec times[2] = {written.st_atim, written.st_mtim};
                EXPECT_EQ(::futimens(fd, times), 0);
                ::close(fd);
            }
            return read(handle, offset, into);
        };
        // One thread, because the wrappers share the map and the flag without a lock. With only
        // two copies, leaving out the rewritten one leaves no group at all, hence 0.
        const auto groups = DuplicateFinder(1, ops, {.threads = 1}).run(scan.tree, home.path());
        EXPECT_EQ(rewritten, rewrite);
        EXPECT_EQ(groups.size(), rewrite ? 0u : 1u);
    }
}

TEST(DuplicateFinder, NamesThatAreNotUtf8ReachTheirOwnFiles)
{
    // A name that is not UTF-8 beside the name its decoded form would have.
    OrletTest::TempHome home;
    const std::string content(1'100'000, 'n');
    // The byte FF never occurs in UTF-8, and EF BF BD is the encoding of U+FFFD, the replacement
    // character. If names were decoded on the way to the disk, both paths would lead to the second
    // file.
    const std::string raw = home.writeFile("Music/a\xFF.bin", content);
    const std::string decoded = home.writeFile("Music/a\xEF\xBF\xBD.bin", content);
    ScanCancellation never;
    const ScanResult scan = TreeScanner::scan(home.path(), 2, never, {});
    const auto groups = DuplicateFinder().run(scan.tree, home.path());
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> paths = pathsOf(groups)[0];
    // The order of the two is not at issue here. Sorted by bytes, EF comes before FF, so the
    // decoded name is expected first.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{decoded, raw}));
}

TEST(DuplicateFinder, DeletionItemsNameTheCopyThatStays)
{
    OrletTest::TempHome home;
    const std::string content(2000, 'd');
    const auto file = [&](const std::string& relative, bool shares) {
        const std::string path = home.writeFile(relative, content);
        return copyAt(path, *FileStamp::of(path), shares);
    };
    DuplicateGroup group{.bytes = content.size(),
                         .files = {file("Documents/a", false), file("Documents/b", true), file("Music/c", false)},
                         .suggestedKeep = {}};
    // The suggested copy is the second one, so a test that keeps it cannot pass by simply keeping
    // the first.
    group.suggestedKeep = group.files[1].path;
    group.files[2].stamp.modified.seconds += 1; // shown to the user before the file changed
    const SafetyPolicy policy = writablePolicy(home);
    const auto paths = [&](std::initializer_list<int> k) {
        std::set<std::string> set;
        for (const int i : k) set.insert(group.files[static_cast<std::size_t>(i)].path);
        return set;
    };

    // With every copy ticked none would stay, and the whole request is refused with no value.
    // Nothing ticked is a valid request with an empty list; callers have to tell the two apart.
    EXPECT_EQ(group.deletionItems(paths({0, 1, 2}), policy), std::nullopt);
    EXPECT_EQ(group.deletionItems({}, policy), std::vector<DeletionItem>{});

    const auto items = group.deletionItems(paths({0, 2}), policy);
    ASSERT_TRUE(items && items->size() == 2);
    const DeletionItem& first = (*items)[0];
    EXPECT_EQ(first.id, "duplicates:" + group.files[0].path);
    EXPECT_EQ(first.module, DeletionModule::duplicates);
    EXPECT_EQ(first.title, "a");
    EXPECT_EQ(first.url, group.files[0].path);
    EXPECT_EQ(first.root, AllowedRoot::homeItem);
    EXPECT_EQ(first.estimatedBytes, content.size());
    // The item names the copy that stays together with its stamp, so that it can be checked again
    // before the other one goes.
    EXPECT_EQ(first.keep, (KeptCopy{group.files[1].path, group.files[1].stamp}));
    EXPECT_EQ(first.blockedReason, std::nullopt);
    EXPECT_FALSE(first.preselected);
    EXPECT_TRUE((*items)[1].blockedReason.has_value()); // its stamp no longer matches

    // The suggested copy ticked: the first unticked copy stays, and the note says storage is shared.
    const auto others = group.deletionItems(paths({1}), policy);
    ASSERT_TRUE(others && others->size() == 1);
    EXPECT_EQ((*others)[0].keep->path, group.files[0].path);
    EXPECT_EQ((*others)[0].note, "May share storage; moving it may free less");
}

// On file systems that share extents, a reflinked copy and its original may share storage and a
// plain copy does not: the group's copies say so, and so do the items made of them.
TEST(DuplicateFinder, CopiesOnBtrfsAndXfsSayWhetherTheyShareStorage)
{
    // Runs once per file system and returns a description of what went wrong, with an empty string
    // for success. The expectations after the runs turn these into test failures.
    const OrletTest::SharingRuns runs = OrletTest::onBtrfsAndXfs([](const std::string& disk) {
        const std::string home = disk + "/home";
        std::filesystem::create_directories(home + "/Documents");
        // The stream is a temporary and closes at the end of the statement, so the content is
        // written out before the copies are made.
        std::ofstream(home + "/Documents/original") << std::string(2 * mb, 'o');
        if (std::string failed = OrletTest::copyWithAndWithoutSharing(
                home + "/Documents/original", home + "/Documents/reflinked", home + "/Documents/plain");
            !failed.empty())
            return failed;
        const ScanCancellation never;
        const FileTree tree = TreeScanner::scan(home, 2, never, {}).tree;
        const auto groups = DuplicateFinder().run(tree, home);
        if (groups.size() != 1 || groups[0].files.size() != 3)
            return "found " + std::to_string(groups.size()) + " groups";
        std::string failures;
        // Only the plain copy may say that it shares nothing. The source file shares as well,
        // since its blocks are the ones the reflinked copy refers to.
        for (const DuplicateFile& file : groups[0].files)
            if (file.mayShareBlocks != !file.path.ends_with("/plain"))
                failures += file.path + (file.mayShareBlocks ? " shares; " : " shares nothing; ");
        const SafetyPolicy policy({.home = home,
                                   .applicationFolders = std::nullopt,
                                   .systemRoots = {},
                                   .canonicalizer = PathCanonicalizer(""),
                                   .dataHome = home + "/.local/share"},
                                  {.isWritable = [](const std::string&) { return true; }, .isRestricted = {}});
        // The source file is left unticked, so there is a copy to keep and both others get an
        // item.
        const auto items =
            groups[0].deletionItems({home + "/Documents/reflinked", home + "/Documents/plain"}, policy);
        if (!items || items->size() != 2) return failures + "no items for two ticked copies";
        for (const DeletionItem& item : *items) {
            const std::optional<std::string> expected =
                item.url.ends_with("/plain") ? std::nullopt
                                             : std::optional<std::string>("May share storage; moving it may free less");
            if (item.note != expected)
                failures += "the note of " + item.url + " is " + item.note.value_or("none") + "; ";
        }
        return failures;
    });
    // A file system that ran has an entry even when all went well. No entries means that neither
    // could be used, and the test is skipped instead of passing unseen.
    for (const auto& [type, failure] : runs.failures) EXPECT_EQ(failure, "") << type;
    if (runs.failures.empty()) GTEST_SKIP() << runs.unavailable;
}

TEST(DuplicateFinder, ACopyWhosePathIsNotUtf8IsNeverOffered)
{
    // The journal could not record it, so the trasher would skip it: it is blocked from the start.
    OrletTest::TempHome home;
    const std::string plain = home.writeFile("Documents/a", "same");
    // A lone byte E9 at the end of the name is an unfinished sequence in UTF-8. The item is still
    // made, with its path unchanged, and carries the reason.
    const std::string odd = home.writeFile("Documents/caf\xe9", "same");
    const DuplicateGroup group{.bytes = 4,
                               .files = {copyAt(plain, *FileStamp::of(plain)), copyAt(odd, *FileStamp::of(odd))},
                               .suggestedKeep = plain};
    const SafetyPolicy policy = writablePolicy(home);
    const auto items = group.deletionItems({odd}, policy);
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_EQ((*items)[0].url, odd);
    EXPECT_EQ((*items)[0].blockedReason, std::string(Trasher::nameNotJournalable));
}

// A copy that the policy never moves from where it stands is marked with the reason before anyone
// ticks it: the very reason its item would carry.
TEST(DuplicateFinder, MarksTheCopiesThatNeverMoveFromWhereTheyStand)
{
    OrletTest::TempHome home;
    struct Case {
        const char* relative;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"Documents/a", std::nullopt},
        {"Pictures/2019/a", "Protected: ~/Pictures"},
        {".local/share/keyrings/a", "Protected: ~/.local/share/keyrings"},
        {"a", "Too close to the home folder"},
        {"Library/Preferences/a", "Inside Library: only Caches and Logs can be moved from here"},
        {"Documents/caf\xe9", std::string(Trasher::nameNotJournalable)},
    };
    DuplicateGroup group{.bytes = 4, .files = {}, .suggestedKeep = {}};
    for (const Case& c : cases) {
        const std::string path = home.writeFile(c.relative, "same");
        group.files.push_back(copyAt(path, *FileStamp::of(path)));
    }
    // Added last so that the indices of the cases and of the group's files stay the same. It is
    // the copy that remains whenever one of the others is ticked.
    group.files.push_back(copyAt(home.writeFile("Documents/kept", "same")));
    group.suggestedKeep = group.files.back().path;
    const SafetyPolicy policy = writablePolicy(home);
    group.markBlocked(policy);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].relative);
        const DuplicateFile& file = group.files[i];
        EXPECT_EQ(file.blockedReason, cases[i].reason);
        // Ticks one copy at a time, so the mark shown beforehand and the reason on the item are
        // compared for the same file. If the two checks drifted apart, a copy could look movable
        // and then be refused, or the reverse.
        const auto items = group.deletionItems({file.path}, policy);
        ASSERT_TRUE(items && items->size() == 1);
        EXPECT_EQ((*items)[0].blockedReason, file.blockedReason) << "as its item says";
    }
}

TEST(DuplicateFinder, GroupIdentifierAndEstimate)
{
    DuplicateGroup group{.bytes = 5, .files = {}, .suggestedKeep = {}};
    EXPECT_EQ(group.id(), "");
    // An empty group needs its own answer: one less than zero files would wrap around in unsigned
    // arithmetic and give a huge estimate.
    EXPECT_EQ(group.reclaimableEstimate(), 0u);
    group.files = {copyAt("/h/b"), copyAt("/h/a"), copyAt("/h/c")};
    // The identifier is the smallest path and not the first, so it does not depend on the order of
    // the files. The estimate leaves out the copy that stays: 5 bytes * (3 - 1) = 10.
    EXPECT_EQ(group.id(), "/h/a");
    EXPECT_EQ(group.reclaimableEstimate(), 10u);
}

} // namespace
