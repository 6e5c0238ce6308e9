/*
 * Runs the tree scanner in two ways: whole scans over a made-up directory source, where opening
 * can be slowed down or made to fail, and measurements of single items, mostly on real files in a
 * temporary folder. Scans are checked for node count, timing, cancellation and the thread that
 * runs the callbacks; measurements for bytes, protected content and emptiness.
 */
#include "OrletCore/scanning/TreeScanner.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include "tests/support/FakeDirectorySource.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace {
using namespace OrletCore;
using OrletTest::FakeDirectorySource;
using OrletTest::TempDir;

// Computes the expected size from what the file system really allocated, as that differs between
// file systems. lstat does not follow links, so a symlink gives its own blocks; st_blocks counts
// units of 512 bytes whatever the block size.
std::uint64_t blocksOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// A root with six folders of one file each.
void addSixFolders(FakeDirectorySource& fs)
{
    fs.addFolder("/r");
    for (int k = 0; k < 6; ++k) {
        fs.addFolder("/r/d" + std::to_string(k));
        fs.addFile("/r/d" + std::to_string(k) + "/f", 4096);
    }
}

TEST(TreeScannerScan, TimingsAndTheFirstReportWithEntries)
{
    FakeDirectorySource fs;
    addSixFolders(fs);
    // Delays each folder opening, so that the scan takes a measurable time and a single worker
    // cannot overlap the waits.
    fs.onOpen = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    std::vector<ScanProgress> reports;
    const ScanCancellation never;
    const auto before = std::chrono::system_clock::now();
    const ScanResult r = TreeScanner::scan("/r", 1, never, [&](const ScanProgress& p) { reports.push_back(p); }, fs);
    EXPECT_FALSE(r.cancelled);
    // The root, six folders and six files.
    EXPECT_EQ(r.tree.count(), 13);
    EXPECT_GE(r.startedAt, before);
    EXPECT_LE(r.startedAt, std::chrono::system_clock::now());
    EXPECT_GE(r.duration, 0.14); // seven folders of 20 ms each, one worker
    ASSERT_TRUE(r.firstProgress.has_value());
    EXPECT_LE(*r.firstProgress, r.duration);
    const auto firstWithEntries =
        std::find_if(reports.begin(), reports.end(), [](const ScanProgress& p) { return p.entries >= 1; });
    ASSERT_NE(firstWithEntries, reports.end());
    // firstProgress must equal the elapsed time of the first report that counts an entry, so
    // earlier reports with zero entries are passed over.
    EXPECT_EQ(*r.firstProgress, firstWithEntries->elapsed);
}

TEST(TreeScannerScan, WithoutReportsOfEntriesThereIsNoFirstProgress)
{
    FakeDirectorySource fs;
    fs.addFolder("/empty");
    const ScanCancellation never;
    int calls = 0;
    const ScanResult empty = TreeScanner::scan("/empty", 2, never, [&](const ScanProgress&) { ++calls; }, fs);
    EXPECT_EQ(calls, 1); // the final report, with no entries
    EXPECT_FALSE(empty.firstProgress.has_value());

    const ScanResult missing = TreeScanner::scan("/missing", 2, never, {}, fs); // never reports at all
    EXPECT_FALSE(missing.firstProgress.has_value());
    // A missing root gives no error to the caller; the scan still returns a tree, which records
    // the root as unreadable.
    EXPECT_EQ(missing.tree.unreadableCount(), 1);
}

TEST(TreeScannerScan, CancelledBeforeItStarts)
{
    FakeDirectorySource fs;
    addSixFolders(fs);
    ScanCancellation cancel;
    cancel.cancel();
    const ScanResult r = TreeScanner::scan("/r", std::nullopt, cancel, {}, fs);
    EXPECT_TRUE(r.cancelled);
    // Even when cancelled beforehand, a scan returns a usable tree that holds just the root.
    EXPECT_EQ(r.tree.count(), 1);
}

TEST(TreeScannerScan, InTheBackgroundOnItsOwnThread)
{
    FakeDirectorySource fs;
    addSixFolders(fs);
    std::promise<ScanResult> done;
    std::vector<std::string> progressThreads;
    std::string completionThread;
    int completions = 0;
    TreeScanner::scanInBackground(
        "/r", 2, std::make_shared<ScanCancellation>(),
        [&](const ScanProgress&) { progressThreads.push_back(platform::currentThreadName()); },
        [&](ScanResult r) {
            completionThread = platform::currentThreadName();
            ++completions;
            // Must come last: it wakes the test thread, which then reads the name and the count
            // set above. Waiting on the future also keeps the captured locals and the directory
            // source alive until the result is delivered.
            done.set_value(std::move(r));
        },
        fs);
    const ScanResult r = done.get_future().get();
    EXPECT_EQ(r.tree.count(), 13);
    EXPECT_EQ(completionThread, "orlet.scan");
    ASSERT_FALSE(progressThreads.empty());
    for (const auto& name : progressThreads) EXPECT_EQ(name, "orlet.scan");
    EXPECT_EQ(completions, 1);
}

TEST(TreeScannerMeasure, SingleItems)
{
    TempDir dir;
    const std::string file = dir.writeFile("plain.bin", std::string(50'000, 'p'));
    const std::string keychain = dir.writeFile("login.keychain-db", std::string(9000, 'k'));
    dir.writeFile("big/a", std::string(200'000, 'a'));
    const std::string link = dir.makeSymlink("link-to-big", dir / "big");

    using M = TreeScanner::Measurement;
    EXPECT_EQ(TreeScanner::measure(dir / "missing", 2), (M{.bytes = 0, .unreadable = 1}));
    EXPECT_EQ(TreeScanner::measure(file, 2), (M{.bytes = blocksOf(file)}));
    // For a single protected file the full path is reported, unlike the bare name given for one
    // found inside a folder.
    EXPECT_EQ(TreeScanner::measure(keychain, 2), (M{.bytes = blocksOf(keychain), .protectedInside = keychain}));
    EXPECT_EQ(TreeScanner::measure(link, 2), (M{.bytes = blocksOf(link)})); // the link itself, never followed
}

TEST(TreeScannerMeasure, Folders)
{
    TempDir dir;
    const std::string holder = dir.makeFolder("holder");
    dir.writeFile("holder/Library/Keychains/login.keychain-db", std::string(9000, 'k'));
    dir.writeFile("holder/Library/Keychains/other", "x");
    const std::string library = dir.makeFolder("Old.photoslibrary");
    dir.writeFile("Old.photoslibrary/database", std::string(3000, 'd'));
    // Nested folders without files still count as empty, and so does a folder whose only file is
    // .DS_Store, though that file's blocks are included in the bytes.
    const std::string empty = dir.makeFolder("empty/inner/deeper");
    dir.writeFile("empty/.DS_Store", "junk");

    const TreeScanner::Measurement h = TreeScanner::measure(holder, 2);
    EXPECT_EQ(h.bytes, blocksOf(dir / "holder/Library/Keychains/login.keychain-db") +
                           blocksOf(dir / "holder/Library/Keychains/other"));
    EXPECT_EQ(h.protectedInside, "login.keychain-db"); // just the name
    EXPECT_FALSE(h.isEmptyFolder);

    // The folder's own name is the safety policy's business, not the measurement's.
    EXPECT_EQ(TreeScanner::measure(library, 2).protectedInside, std::nullopt);

    const TreeScanner::Measurement e = TreeScanner::measure(dir / "empty", 2);
    EXPECT_TRUE(e.isEmptyFolder);
    EXPECT_EQ(e.unreadable, 0);
    EXPECT_EQ(e.bytes, blocksOf(dir / "empty/.DS_Store"));
}

TEST(TreeScannerMeasure, UnreadablePartsMakeAFolderNotEmpty)
{
    FakeDirectorySource fs;
    fs.addFolder("/r");
    fs.addFolder("/r/locked");
    // What lies inside cannot be known if the folder will not open, so the parent must not be
    // reported as empty.
    fs.folder("/r/locked").openFails = true;
    const TreeScanner::Measurement m = TreeScanner::measure("/r", 2, fs);
    EXPECT_EQ(m.unreadable, 1);
    EXPECT_FALSE(m.isEmptyFolder);
}

} // namespace
