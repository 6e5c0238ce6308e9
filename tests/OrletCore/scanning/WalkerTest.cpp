/*
 * Runs the walker over an in-memory directory source, so that failures, mount points, hard links
 * and cancellation can be staged exactly. A test builds its folders, passes them to the local walk
 * helper and then compares the finished tree, the progress reports and the source's record of
 * opened folders. Hooks that run when a folder is opened slow a walk down or cancel it at a chosen
 * point. Where the outcome depends on the order of reading, one worker is used; other tests repeat
 * the same checks with several workers.
 */
#include "OrletCore/scanning/Walker.hpp"

#include "tests/support/FakeDirectorySource.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {
using namespace OrletCore;
using OrletTest::FakeDirectorySource;

const PathCanonicalizer identity{""};

// Collects progress without a lock, which works because the walker reports on the thread that
// called it. The callback holds a pointer to this object, so the object must stay in place until
// the walk returns.
struct Reports {
    std::vector<ScanProgress> all;
    Walker::Progress callback()
    {
        return [this](const ScanProgress& p) { all.push_back(p); };
    }
};

// An empty worker count leaves the choice to the walker, and a null cancel stands for a flag that
// is never set. The interval is in seconds.
Walker::Result walk(const FakeDirectorySource& source, const std::string& root, std::optional<std::int64_t> workers = 2,
                    Reports* reports = nullptr, const ScanCancellation* cancel = nullptr, double interval = 0.25)
{
    static const ScanCancellation never;
    return Walker::walk(root, workers, cancel ? *cancel : never, interval,
                        reports ? reports->callback() : Walker::Progress{}, source);
}

// "/r" holding `count` folders "d0", "d1", … of one 10-byte file "f" each.
void addFoldersOfOneFile(FakeDirectorySource& fs, int count)
{
    fs.addFolder("/r");
    for (int k = 0; k < count; ++k) {
        fs.addFolder("/r/d" + std::to_string(k));
        fs.addFile("/r/d" + std::to_string(k) + "/f", 10);
    }
}

// Gives -1 for a path that is not in the tree, since 0 is the root's own index. Check the result
// before using it as an index.
std::int64_t at(const FileTree& tree, const std::string& path)
{
    return tree.indexOfPath(path, identity).value_or(-1);
}

TEST(WalkerWorkers, CountRule)
{
    // Without a given count the rule is processors - 2, but at least 2: 10 gives 8, and 1 gives 2
    // rather than -1. A given count is raised to at least 1 but not limited by the processors, so
    // 5 workers on 2 processors stay 5.
    const struct {
        std::optional<std::int64_t> given;
        std::int64_t processors, expected;
    } cases[] = {{std::nullopt, 4, 2}, {std::nullopt, 10, 8}, {std::nullopt, 1, 2}, {0, 16, 1},
                 {-3, 16, 1},          {5, 2, 5},             {2, 64, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(Walker::workerCount(c.given, c.processors), c.expected) << c.given.value_or(-99) << "/" << c.processors;
}

TEST(WalkerRoot, MissingRootIsOneUnreadableNode)
{
    FakeDirectorySource fs;
    Reports reports;
    const Walker::Result r = walk(fs, "/nowhere", std::nullopt, &reports);
    ASSERT_EQ(r.tree.count(), 1);
    EXPECT_EQ(r.tree.flags(0), NodeFlags::folder | NodeFlags::unreadable);
    EXPECT_EQ(r.tree.unreadableCount(), 1);
    EXPECT_EQ(r.tree.device(), 0u);
    EXPECT_EQ(r.tree.rootPath(), "/nowhere");
    EXPECT_FALSE(r.cancelled);
    // With no folder to read there is nothing to report, so the callback is not called even once.
    EXPECT_TRUE(reports.all.empty());
}

TEST(WalkerRoot, FileRootIsOneNodeOfThatFile)
{
    FakeDirectorySource fs(9);
    fs.addFolder("/r");
    // The first number is the allocated size and the second the logical length. The returned
    // reference is the stored entry itself, so changes made through it are seen by the walk.
    auto& movie = fs.addFile("/r/film.mov", 8192, 8000);
    movie.linkCount = 3;
    Reports reports;
    const Walker::Result r = walk(fs, "/r/film.mov", 2, &reports);
    ASSERT_EQ(r.tree.count(), 1);
    EXPECT_EQ(r.tree.allocated(0), 8192u);
    EXPECT_EQ(r.tree.logical(0), 8000u);
    EXPECT_EQ(r.tree.linkCount(0), 3);
    EXPECT_EQ(r.tree.kind(0), FileKind::video);
    EXPECT_EQ(r.tree.device(), 9u);
    EXPECT_TRUE(reports.all.empty());
}

TEST(WalkerRoot, LinkedRootIsWalkedAtItsTarget)
{
    FakeDirectorySource fs;
    fs.addFolder("/real");
    fs.addFile("/real/f", 100);
    fs.addLink("/link", "/real");
    const Walker::Result r = walk(fs, "/link");
    EXPECT_EQ(r.tree.rootPath(), "/real");
    EXPECT_EQ(r.tree.requestedRootPath(), "/link");
    // The tree is rooted at the target, yet a path below the link as it was requested still finds
    // its node. Index 1 is the first node after the root.
    EXPECT_EQ(at(r.tree, "/link/f"), 1);
    EXPECT_EQ(r.tree.logical(0), 4096u); // the root keeps its own length and link count
    EXPECT_EQ(r.tree.linkCount(0), 2);
}

// One folder of every kind of trouble, read with one and with several workers.
class WalkerFailures : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override
    {
        fs.addFolder("/r");
        fs.addFolder("/r/locked");
        // The folder is listed by its parent without trouble; only opening it fails.
        fs.folder("/r/locked").openFails = true;
        fs.addFolder("/r/broken");
        fs.addFile("/r/broken/kept", 10);
        fs.addFile("/r/broken/lost", 10);
        // The listing breaks after one entry, so "kept" must survive in the tree while "lost"
        // never arrives.
        fs.folder("/r/broken").listingFailsAfter = 1;
        // Entries whose status cannot be read, one with a name and one without. Both must be
        // counted even though neither can become a node.
        fs.addBrokenEntry("/r", "errored");
        fs.addBrokenEntry("/r", "");
        fs.addFile("/r/cloud.pdf", 0, 5000).dataless = true;
        fs.addFolder("/r/cloudFolder").dataless = true;
        fs.addFile("/r/cloudFolder/never", 10);
        // Two ways to see a mount point from the listing alone: this folder has another device
        // number, while "bind" below is marked as the root of a mount.
        fs.addFolder("/r/usb").device = 2;
        fs.addFile("/r/usb/never", 10);
        fs.addFolder("/r/bind").mountRoot = true;
        fs.addFile("/r/bind/never", 10);
        fs.addFolder("/r/raced");
        // The listing shows nothing unusual here. The device differs only once the folder is open,
        // so the walker has to compare it again at that point.
        fs.folder("/r/raced").openedDevice = 3; // became a mount point after it was listed
        fs.addFile("/r/raced/never", 10);
        fs.addSymlink("/r/toFolder");
        fs.addFile("/r/alias", 4096).alias = true;
        fs.addFile("/r/clone", 8192).mayShareBlocks = true;
        fs.addFolder("/r/Tool.app");
        fs.addFile("/r/Tool.app/binary", 4096);
        fs.addFolder("/r/bad\xFF");
        fs.addFile("/r/bad\xFF/inside", 4096);
    }

    FakeDirectorySource fs;
};

TEST_P(WalkerFailures, EveryProblemBecomesAFlagOrACounter)
{
    Reports reports;
    const Walker::Result r = walk(fs, "/r", GetParam(), &reports);
    const FileTree& t = r.tree;
    EXPECT_EQ(OrletTest::brokenInvariant(t), "");
    // A missing path is recorded as a failure and gives empty flags, so that -1 is never used as
    // an index and the remaining checks still run.
    const auto flags = [&](const std::string& p) {
        const std::int64_t i = at(t, p);
        EXPECT_GE(i, 0) << p;
        return i < 0 ? NodeFlags{} : t.flags(i);
    };
    const auto opened = fs.openedFolders();
    const auto wasOpened = [&](const std::string& p) { return std::find(opened.begin(), opened.end(), p) != opened.end(); };

    // Flags are compared as a whole, so an additional flag fails the test just as a missing one
    // does.
    EXPECT_EQ(flags("/r/locked"), NodeFlags::folder | NodeFlags::unreadable);
    EXPECT_EQ(flags("/r/broken"), NodeFlags::folder | NodeFlags::unreadable);
    EXPECT_GE(at(t, "/r/broken/kept"), 0);
    EXPECT_EQ(at(t, "/r/broken/lost"), -1);
    EXPECT_EQ(at(t, "/r/errored"), -1);
    EXPECT_EQ(flags("/r/cloud.pdf"), NodeFlags::dataless);
    EXPECT_EQ(flags("/r/cloudFolder"), NodeFlags::folder | NodeFlags::dataless);
    EXPECT_TRUE(t.children(at(t, "/r/cloudFolder")).empty());
    for (const char* mount : {"/r/usb", "/r/bind", "/r/raced"}) {
        EXPECT_EQ(flags(mount), NodeFlags::folder | NodeFlags::otherVolume) << mount;
        EXPECT_TRUE(t.children(at(t, mount)).empty()) << mount;
        EXPECT_EQ(t.allocated(at(t, mount)), 0u) << mount;
    }
    // "raced" is left out of these checks, because its mount can only be noticed by opening it.
    EXPECT_FALSE(wasOpened("/r/usb"));
    EXPECT_FALSE(wasOpened("/r/bind"));
    EXPECT_FALSE(wasOpened("/r/cloudFolder"));
    EXPECT_EQ(flags("/r/toFolder"), NodeFlags::symlink);
    EXPECT_FALSE(wasOpened("/r/toFolder"));
    EXPECT_TRUE(t.isAlias(at(t, "/r/alias")));
    EXPECT_FALSE(t.isAlias(at(t, "/r/clone")));
    EXPECT_EQ(flags("/r/clone"), NodeFlags::mayShareBlocks);
    EXPECT_EQ(flags("/r/Tool.app"), NodeFlags::folder | NodeFlags::package);
    EXPECT_EQ(t.kind(at(t, "/r/Tool.app")), FileKind::application);
    EXPECT_GE(at(t, "/r/Tool.app/binary"), 0);
    // A folder whose name is not valid UTF-8 is opened by its raw bytes and read.
    const std::int64_t bad = at(t, "/r/bad\xEF\xBF\xBD");
    // The lookup uses the replacement character U+FFFD for the invalid byte, while nameBytes still
    // returns the raw name. The lines below index with this result, hence the ASSERT.
    ASSERT_GE(bad, 0);
    EXPECT_EQ(t.nameBytes(bad), "bad\xFF");
    EXPECT_EQ(t.flags(bad), NodeFlags::folder);
    EXPECT_EQ(t.children(bad).size(), 1u);

    EXPECT_EQ(t.unreadableCount(), 4); // locked, broken, two bad entries
    EXPECT_EQ(t.datalessCount(), 2);
    EXPECT_EQ(t.otherVolumeCount(), 3);
    EXPECT_FALSE(r.cancelled);
    // This set is for folders that a cancelled walk did not finish. Folders that failed to open or
    // were deliberately not entered do not belong in it.
    EXPECT_TRUE(t.unlistedFolders().empty());
    ASSERT_FALSE(reports.all.empty());
    EXPECT_EQ(reports.all.back().unreadable, 4);
    // The root is a node of the tree but not a reported entry, hence the difference of one.
    EXPECT_EQ(reports.all.back().entries, t.count() - 1);
}

INSTANTIATE_TEST_SUITE_P(Workers, WalkerFailures, ::testing::Values(1, 4));

// A walk large enough for the tree's columns to be mappings of their own, into which the pages of
// columns gathered earlier are moved, still gives every node what its entry holds, the root and
// the last entries included.
TEST(WalkerGather, LargeWalksKeepEveryEntrysValues)
{
    FakeDirectorySource fs;
    fs.addFolder("/r").modifiedSeconds = 1'600'000'000;
    constexpr int folders = 300, filesPerFolder = 1'000;
    for (int k = 0; k < folders; ++k) {
        const std::string folder = "/r/d" + std::to_string(k);
        fs.addFolder(folder);
        for (int j = 0; j < filesPerFolder; ++j) {
            // Sizes, dates and kinds vary with j and k, so values that land on the wrong node are
            // noticed. Lengths differ between the files of a folder, and their dates lie a minute
            // apart to survive the rounding to minutes.
            FakeDirectorySource::ItemStatus& file =
                fs.addFile(folder + "/f" + std::to_string(j) + (j % 3 == 0 ? ".mov" : ".txt"),
                           4096 * static_cast<std::uint64_t>(j % 7), j * 13 + k);
            file.modifiedSeconds = 1'700'000'000 + 60 * static_cast<std::int64_t>(j + k);
        }
    }
    for (const std::int64_t workers : {1, 6}) {
        const Walker::Result r = walk(fs, "/r", workers);
        const FileTree& t = r.tree;
        ASSERT_EQ(t.count(), 1 + folders * (1 + filesPerFolder)) << workers << " workers";
        EXPECT_EQ(OrletTest::brokenInvariant(t), "");
        for (std::int64_t i = 0; i < t.count(); ++i) {
            // Each node is looked up in the source by its own path, so the check does not depend
            // on the order in which workers delivered the folders.
            const std::string path = t.walkedPathBytes(i);
            const std::optional<FakeDirectorySource::ItemStatus> status = fs.examine(path);
            ASSERT_TRUE(status) << path;
            const bool folder = status->type == platform::EntryType::directory;
            ASSERT_EQ(t.isFolder(i), folder) << path;
            ASSERT_EQ(t.inode(i), status->inode) << path;
            // Seconds are cut off, not rounded: 1,700,000,000 is 20 seconds past a full minute and
            // becomes 1,699,999,980.
            const std::int64_t minute = status->modifiedSeconds - status->modifiedSeconds % 60; // as the tree keeps it
            ASSERT_EQ(t.modified(i), std::chrono::system_clock::time_point(std::chrono::seconds(minute))) << path;
            // A folder's sizes and link count follow other rules than its entry in the source, so
            // they are not compared here.
            if (folder) continue;
            ASSERT_EQ(t.logical(i), static_cast<std::uint64_t>(status->size)) << path;
            ASSERT_EQ(t.allocated(i), status->allocated) << path;
            ASSERT_EQ(t.linkCount(i), 1) << path;
            ASSERT_EQ(t.kind(i), path.ends_with(".mov") ? FileKind::video : FileKind::document) << path;
        }
        // In each folder j % 7 runs through 142 full cycles of sum 21 and then 0 to 5, of sum 15:
        // 2,997 blocks. Times 300 folders and 4096 bytes that is 3,682,713,600, which still fits
        // the 32-bit unsigned arithmetic used here; a larger fixture would need a wider type.
        EXPECT_EQ(t.allocated(0), 4096u * folders * (filesPerFolder / 7 * 21 + 6 * 5 / 2));
    }
}

TEST(WalkerFolders, StoreLinkCountOneAndLengthZero)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    auto& d = fs.addFolder("/r/d");
    // These values are set only to show that they are ignored: a folder below the root is stored
    // with a link count of 1 and length 0.
    d.linkCount = 7;
    d.size = 12288;
    d.allocated = 12288;
    fs.addFile("/r/d/f", 100, 60);
    const FileTree t = walk(fs, "/r").tree;
    const std::int64_t i = at(t, "/r/d");
    EXPECT_EQ(t.linkCount(i), 1);
    EXPECT_EQ(t.logical(i), 0u);
    EXPECT_EQ(t.allocated(i), 100u); // its own blocks are not counted
}

TEST(WalkerHardLinks, CountedTwiceAsEntriesNeverInProgressBytesOnceInTheTree)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    fs.addFolder("/r/a");
    fs.addFolder("/r/b");
    auto& x = fs.addFile("/r/a/x", 10'000'000, 10'000'000);
    x.linkCount = 2;
    auto& y = fs.addFile("/r/b/y", 10'000'000, 10'000'000);
    y.linkCount = 2;
    // The same inode number makes the two names one file, and both names carry the link count of
    // 2.
    y.inode = x.inode;
    fs.addFile("/r/c", 1000);
    Reports reports;
    const FileTree t = walk(fs, "/r", 2, &reports).tree;
    EXPECT_EQ(reports.all.back().entries, 5);
    // While the walk runs, files with several links add nothing to the bytes, so only "c" counts.
    // The finished tree counts the shared file once, giving 10,000,000 + 1,000.
    EXPECT_EQ(reports.all.back().bytes, 1000u);
    EXPECT_EQ(t.allocated(0), 10'001'000u);
    EXPECT_TRUE(t.flags(at(t, "/r/b/y")).contains(NodeFlags::linkCountedElsewhere));
}

TEST(WalkerProgress, TopLevelSlotsLargestFirstInListingOrder)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    fs.addFile("/r/a", 100);
    fs.addFolder("/r/d");
    fs.addFolder("/r/d/e");
    fs.addFile("/r/d/e/deep", 200);
    fs.addFile("/r/d/near", 100);
    fs.addFile("/r/b", 100);
    fs.addFile("/r/linked", 5000).linkCount = 2;
    fs.addFolder("/r/empty");
    Reports reports;
    walk(fs, "/r", 3, &reports);
    ASSERT_FALSE(reports.all.empty());
    // "d" gathers everything below it, 200 + 100. Equal sizes keep their listing order, so "a"
    // stays before "b". "linked" has two links and therefore shows 0 bytes, level with the empty
    // folder listed after it.
    const std::vector<ScanProgress::TopLevel> expected = {
        {"d", 300, true}, {"a", 100, false}, {"b", 100, false}, {"linked", 0, false}, {"empty", 0, true}};
    EXPECT_EQ(reports.all.back().topLevel, expected);
}

TEST(WalkerProgress, EmptyRootReportsOnceWithNoTopLevel)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    Reports reports;
    walk(fs, "/r", 2, &reports);
    ASSERT_EQ(reports.all.size(), 1u);
    EXPECT_EQ(reports.all[0].entries, 0);
    EXPECT_TRUE(reports.all[0].topLevel.empty());
}

TEST(WalkerProgress, ReportsWhileRunningOnTheCallingThread)
{
    FakeDirectorySource fs;
    addFoldersOfOneFile(fs, 6);
    // One worker opens seven folders, the root included, so the walk lasts at least 105 ms.
    // Against an interval of 5 ms that leaves ample room for the three reports required below,
    // even on a busy machine.
    fs.onOpen = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(15)); };
    std::vector<std::thread::id> callers;
    std::vector<ScanProgress> seen;
    const ScanCancellation never;
    Walker::walk("/r", 1, never, 0.005, [&](const ScanProgress& p) {
        callers.push_back(std::this_thread::get_id());
        seen.push_back(p);
    }, fs);
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t k = 1; k < seen.size(); ++k) {
        EXPECT_GE(seen[k].entries, seen[k - 1].entries);
        EXPECT_GE(seen[k].elapsed, seen[k - 1].elapsed);
    }
    // Six folders and their six files; the root is not counted.
    EXPECT_EQ(seen.back().entries, 12);
    for (const auto id : callers) EXPECT_EQ(id, std::this_thread::get_id());
}

// Reports come once per interval and once at the end, however many folders the workers finish in
// between.
TEST(WalkerProgress, ReportsOncePerIntervalNotOncePerFolder)
{
    FakeDirectorySource fs;
    addFoldersOfOneFile(fs, 300);
    Reports reports;
    const Walker::Result r = walk(fs, "/r", 4, &reports, nullptr, 60.0);
    EXPECT_EQ(r.tree.count(), 601);
    ASSERT_EQ(reports.all.size(), 1u) << "only the report at the end falls within a minute";
    EXPECT_EQ(reports.all[0].entries, 600);
}

TEST(WalkerThreads, WorkersAreNamedAndNumbered)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    for (int k = 0; k < 8; ++k) fs.addFolder("/r/d" + std::to_string(k));
    walk(fs, "/r", 3);
    const auto names = fs.readerThreadNames();
    // The set drops repeated names, so it does not matter how the folders were shared out, but
    // each of the three workers must have made itself known to the source.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"orlet.walker.0", "orlet.walker.1", "orlet.walker.2"}));
}

TEST(WalkerCancel, PartialTreeRemembersWhatWasNotListed)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    for (int k = 0; k < 5; ++k) {
        const std::string d = "/r/d" + std::to_string(k);
        fs.addFolder(d);
        fs.addFolder(d + "/sub");
        fs.addFile(d + "/sub/f", 10);
        fs.addFile(d + "/g", 10);
    }
    // Single-entry batches let the cancel fall between two entries of the same folder: the first
    // is kept and the second is never read.
    fs.folder("/r/d2").batchSize = 1;
    ScanCancellation cancel;
    fs.onOpen = [&](const std::string& path) {
        if (path == "/r/d2") cancel.cancel();
    };
    Reports reports;
    const Walker::Result r = walk(fs, "/r", 1, &reports, &cancel);
    EXPECT_TRUE(r.cancelled);
    const FileTree& t = r.tree;
    EXPECT_EQ(OrletTest::brokenInvariant(t), "");
    const auto opened = fs.openedFolders();
    // Every folder of the tree that was never opened, and the one whose listing was cut short, is
    // remembered; nothing read before the cancel is lost.
    const std::int64_t d2 = at(t, "/r/d2");
    ASSERT_GE(d2, 0);
    EXPECT_TRUE(t.unlistedFolders().contains(static_cast<std::uint32_t>(d2)));
    EXPECT_EQ(t.children(d2).size(), 1u);
    // The check goes one way only. An unopened folder must be remembered, but a remembered one may
    // have been opened, as d2 was. The root at index 0 is skipped.
    for (std::int64_t i = 1; i < t.count(); ++i) {
        if (!t.isFolder(i)) continue;
        const bool wasOpened = std::find(opened.begin(), opened.end(), t.walkedPath(i)) != opened.end();
        if (!wasOpened) {
            EXPECT_TRUE(t.unlistedFolders().contains(static_cast<std::uint32_t>(i))) << t.walkedPath(i);
        }
        // Being cut short by a cancel is not a read failure, so it must not be flagged as one.
        EXPECT_FALSE(t.flags(i).contains(NodeFlags::unreadable));
    }
    // One worker takes the newest folder first: d4 and d3 were read whole, d2 gave one entry.
    EXPECT_EQ(t.count(), 13);
    ASSERT_FALSE(reports.all.empty());
    EXPECT_EQ(reports.all.back().entries, t.count() - 1);
}

TEST(WalkerCancel, CancelledBeforeItStarts)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    fs.addFile("/r/f", 10);
    ScanCancellation cancel;
    cancel.cancel();
    Reports reports;
    const Walker::Result r = walk(fs, "/r", 2, &reports, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.tree.count(), 1);
    // The root itself is the folder that was not listed. The closing report is still made, so a
    // caller gets one even from a walk that did no work.
    EXPECT_TRUE(r.tree.unlistedFolders().contains(0));
    EXPECT_EQ(reports.all.size(), 1u);
}

TEST(WalkerCancel, CancelAfterTheLastPollStillCounts)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    fs.addFile("/r/f", 10);
    ScanCancellation cancel;
    // With an interval of 10 seconds the only report in so short a walk is the closing one, and
    // the callback cancels during it. The result must therefore read the flag after that report,
    // although the tree is already complete.
    const Walker::Result r = Walker::walk("/r", 2, cancel, 10.0, [&](const ScanProgress&) { cancel.cancel(); }, fs);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.tree.count(), 2);
    EXPECT_TRUE(r.tree.unlistedFolders().empty());
}

TEST(ScanCancellationFlag, OnlyGoesFromFalseToTrue)
{
    ScanCancellation c;
    EXPECT_FALSE(c.isCancelled());
    c.cancel();
    c.cancel();
    EXPECT_TRUE(c.isCancelled());
}

TEST(ScanProgressValue, EqualityComparesEverythingNamesCanonically)
{
    const ScanProgress a{.entries = 3, .bytes = 10, .unreadable = 0, .elapsed = 0.5,
                         .topLevel = {{"caf\xC3\xA9", 10, true}}};
    ScanProgress b = a;
    // The same letter written as "e" and a combining accent instead of one code point. The bytes
    // differ, but the two names are canonically equivalent and must compare equal.
    b.topLevel[0].name = "cafe\xCC\x81";
    EXPECT_EQ(a, b);
    b.elapsed = 0.75;
    EXPECT_NE(a, b);
    ScanProgress c = a;
    c.topLevel[0].isFolder = false;
    EXPECT_NE(a, c);
}

} // namespace
