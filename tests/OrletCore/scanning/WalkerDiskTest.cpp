// The walker on the real disk, with the system's own du and find as the oracle.
#include "OrletCore/scanning/Walker.hpp"

#include "tests/support/PrivateMounts.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>


namespace {
using namespace OrletCore;
using OrletTest::TempDir;

const PathCanonicalizer identity{""};

using OrletTest::output;

Walker::Result walk(const std::string& root, std::int64_t workers = 3)
{
    const ScanCancellation never;
    return Walker::walk(root, workers, never, 0.25, {});
}

TEST(WalkerDisk, AgreesWithDuAndFind)
{
    TempDir dir;
    dir.writeFile("a/one", std::string(10'000, 'x'));
    dir.writeFile("a/b/c/deep", std::string(70'000, 'y'));
    dir.writeFile("a/b/empty");
    dir.makeFolder("empty-folder");
    dir.makeSymlink("link-to-a", dir / "a");
    dir.writeFile("bad\xFF/inside", std::string(5000, 'z'));
    ASSERT_EQ(::link((dir / "a/one").c_str(), (dir / "hard").c_str()), 0);
    {
        const int fd = ::open((dir / "sparse").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1 << 30), 0); // a gigabyte long, nothing allocated
        ::close(fd);
    }
    for (int k = 0; k < 300; ++k) dir.writeFile("many/f" + std::to_string(k), "data");
    dir.writeFile("Pictures/Photos Library.photoslibrary/db", "x");

    const auto expected = OrletTest::diskOracle(dir.path());
    for (const std::int64_t workers : {1, 4}) {
        const Walker::Result r = walk(dir.path(), workers);
        const FileTree& t = r.tree;
        EXPECT_EQ(t.count(), expected.entries) << workers;
        EXPECT_EQ(t.allocated(0), expected.fileBytes) << workers;
        EXPECT_EQ(t.unreadableCount(), 0);
        EXPECT_EQ(OrletTest::brokenInvariant(t), "");

        const std::int64_t link = t.indexOfPath(dir / "link-to-a", identity).value_or(-1);
        ASSERT_GE(link, 0);
        EXPECT_EQ(t.flags(link), NodeFlags::symlink);
        EXPECT_TRUE(t.children(link).empty());
        const std::int64_t one = t.indexOfPath(dir / "a/one", identity).value_or(-1);
        const std::int64_t hard = t.indexOfPath(dir / "hard", identity).value_or(-1);
        ASSERT_GE(one, 0);
        ASSERT_GE(hard, 0);
        EXPECT_TRUE(t.flags(hard).contains(NodeFlags::linkCountedElsewhere)); // "/a/one" sorts first
        EXPECT_EQ(t.linkCount(one), 2);
        const std::int64_t sparse = t.indexOfPath(dir / "sparse", identity).value_or(-1);
        EXPECT_EQ(t.logical(sparse), 1u << 30);
        EXPECT_EQ(t.allocated(sparse), 0u);
        EXPECT_EQ(t.children(t.indexOfPath(dir / "bad\xEF\xBF\xBD", identity).value_or(0)).size(), 1u);

        struct stat info{};
        ASSERT_EQ(::lstat((dir / "a/one").c_str(), &info), 0);
        EXPECT_EQ(t.device(), static_cast<std::uint64_t>(info.st_dev));
        EXPECT_EQ(t.inode(one), static_cast<std::uint64_t>(info.st_ino));
        EXPECT_TRUE(t.matchesScan(one, FileStamp::of(dir / "a/one").value()));

        // The protected name marks itself and the folders above it, and nothing else.
        for (const char* marked : {"", "/Pictures", "/Pictures/Photos Library.photoslibrary"})
            EXPECT_TRUE(t.containsProtectedData(t.indexOfPath(dir.path() + marked, identity).value_or(-1))) << marked;
        for (const char* plain : {"/Pictures/Photos Library.photoslibrary/db", "/a", "/many"})
            EXPECT_FALSE(t.containsProtectedData(t.indexOfPath(dir.path() + plain, identity).value_or(-1))) << plain;
    }
}

// Every length of name comes back whole, wherever its end falls in the listing's padded records.
TEST(WalkerDisk, NamesOfEveryLengthComeBackWhole)
{
    TempDir dir;
    std::set<std::string> names;
    for (std::size_t length = 1; length <= 40; ++length) names.insert(std::string(length, static_cast<char>('a' + length % 26)));
    names.insert(std::string(255, 'm'));
    names.insert("\xC3\xA9t\xC3\xA9"); // bytes above 0x7F
    names.insert("...");
    names.insert(".x");
    for (const std::string& name : names) dir.writeFile(name, "x");

    const Walker::Result r = walk(dir.path());
    std::set<std::string> walked;
    for (const std::uint32_t child : r.tree.children(0)) walked.insert(std::string(r.tree.nameBytes(child)));
    EXPECT_EQ(walked, names);
}

// A file's date is its own however far it lies from 1970: one count of nanoseconds ends on
// 2262-04-11, and a file dated later must still match its scan.
TEST(WalkerDisk, FilesDatedAfter2262OrBefore1970MatchTheirScan)
{
    const struct {
        const char* name;
        timespec modified;
    } dates[] = {
        {"2262-01-01", {9'214'646'400, 0}},
        {"2262-04-11 23.47.17", {9'223'372'037, 500}}, // the first whole second past the end
        {"2300-01-01", {10'413'792'000, 999'999'999}},
        {"1960-01-01", {-315'619'200, 5}},
    };
    TempDir dir;
    for (const auto& date : dates) {
        const std::string path = dir.writeFile(date.name, "dated");
        const timespec times[2] = {{0, UTIME_OMIT}, date.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << date.name;
        const auto stamp = FileStamp::of(path);
        ASSERT_TRUE(stamp) << date.name;
        if (stamp->modified.seconds != date.modified.tv_sec) GTEST_SKIP() << "the file system cannot store " << date.name;
    }

    const FileTree tree = walk(dir.path()).tree;
    for (const auto& date : dates) {
        const std::int64_t node = tree.indexOfPath(dir / date.name, identity).value_or(-1);
        ASSERT_GE(node, 0) << date.name;
        EXPECT_TRUE(tree.matchesScan(node, FileStamp::of(dir / date.name).value())) << date.name;
    }
}

TEST(WalkerDisk, FoldersDeeperThanThePathLimitAreRead)
{
    // 25 nested folders of 200-byte names: the deepest ones lie more than PATH_MAX bytes below the
    // root, which find and du still read.
    TempDir dir;
    const int fd = dir.makeNestedFolders(std::string(200, 'd'), 25);
    const int leaf = ::openat(fd, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ::close(fd);
    ASSERT_GE(leaf, 0);
    const std::string data(5000, 'x');
    ASSERT_EQ(::write(leaf, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(leaf);

    const auto expected = OrletTest::diskOracle(dir.path());
    ASSERT_EQ(expected.entries, 27);
    for (const std::int64_t workers : {1, 3}) {
        const FileTree t = walk(dir.path(), workers).tree;
        EXPECT_EQ(t.unreadableCount(), 0) << workers;
        EXPECT_EQ(t.count(), expected.entries) << workers;
        EXPECT_EQ(t.allocated(0), expected.fileBytes) << workers;
    }
}

// The live disk with a hook right before each folder opens, counting the opens that came with the
// folder that listed them. Without `holding`, the reader keeps no folder open for its subfolders.
class WatchedDisk final : public platform::DirectorySource {
public:
    std::function<void(const std::string& path)> beforeOpen;
    bool holding = true;
    mutable std::atomic<std::int64_t> opens{0}, fromParent{0};

    std::optional<std::string> resolve(const std::string& path) const override { return live().resolve(path); }
    std::optional<platform::ItemStatus> examine(const std::string& path) const override { return live().examine(path); }
    std::unique_ptr<platform::DirectoryReader> makeReader() const override
    {
        return std::make_unique<Reader>(*this, live().makeReader());
    }

private:
    class Reader final : public platform::DirectoryReader {
    public:
        Reader(const WatchedDisk& disk, std::unique_ptr<DirectoryReader> live) : disk_(disk), live_(std::move(live)) {}
        platform::Result<Opened> open(const std::string& path, const platform::FolderHandle& parent) override
        {
            if (disk_.beforeOpen) disk_.beforeOpen(path);
            ++disk_.opens;
            if (parent) ++disk_.fromParent;
            return live_->open(path, parent);
        }
        platform::FolderHandle hold() override { return disk_.holding ? live_->hold() : nullptr; }
        Batch read() override { return live_->read(); }
        void close() override { live_->close(); }

    private:
        const WatchedDisk& disk_;
        std::unique_ptr<DirectoryReader> live_;
    };
};

TEST(WalkerDisk, AFolderSwappedForALinkAboveTheOneBeingReadLeadsNowhereElse)
{
    // Right before R/a/b/c is opened, R/a moves out and a link to a folder outside takes its
    // place, whose b/c holds other files. Opened from the folder that listed it, c is still the
    // one that was listed; opened by its path, it must not be reached through the link.
    for (const bool holding : {true, false}) {
        TempDir dir;
        dir.writeFile("R/a/b/c/own", std::string(1000, 'o'));
        dir.writeFile("outside/b/c/foreign", std::string(500'000, 'f'));
        WatchedDisk disk;
        disk.holding = holding;
        bool swapped = false;
        disk.beforeOpen = [&](const std::string& path) {
            if (swapped || path != dir / "R/a/b/c") return;
            swapped = ::rename((dir / "R/a").c_str(), (dir / "moved-away").c_str()) == 0 &&
                      ::symlink((dir / "outside").c_str(), (dir / "R/a").c_str()) == 0;
        };
        const ScanCancellation never;
        const FileTree t = Walker::walk(dir / "R", 1, never, 0.25, {}, disk).tree;
        ASSERT_TRUE(swapped);
        std::vector<std::string> names;
        for (std::int64_t i = 0; i < t.count(); ++i) names.push_back(t.path(i, identity));
        EXPECT_THAT(names, ::testing::Not(::testing::Contains(::testing::EndsWith("/foreign")))) << holding;
        EXPECT_LT(t.allocated(0), 100'000u) << holding;
        const std::int64_t c = t.indexOfPath(dir / "R/a/b/c", identity).value_or(-1);
        ASSERT_GE(c, 0);
        if (holding) {
            ASSERT_EQ(t.children(c).size(), 1u);
            EXPECT_EQ(t.name(t.children(c)[0]), "own");
        } else {
            EXPECT_TRUE(t.flags(c).contains(NodeFlags::unreadable));
        }
    }
}

TEST(WalkerDisk, EachFolderOfADeepChainOpensFromTheOneAboveIt)
{
    // 3,000 levels, far beyond what the kernel takes in one path: every folder but the root is
    // looked up by its own name inside the folder that listed it, so the walk's cost grows with
    // the number of folders, not with the square of the depth.
    TempDir dir;
    constexpr int levels = 3000;
    const int fd = dir.makeNestedFolders("level", levels);
    const int leaf = ::openat(fd, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ::close(fd);
    ASSERT_GE(leaf, 0);
    ::close(leaf);
    for (const std::int64_t workers : {1, 3}) {
        WatchedDisk disk;
        const ScanCancellation never;
        const FileTree t = Walker::walk(dir.path(), workers, never, 0.25, {}, disk).tree;
        EXPECT_EQ(t.count(), levels + 2) << workers;
        EXPECT_EQ(t.unreadableCount(), 0) << workers;
        EXPECT_EQ(disk.opens.load(), levels + 1) << workers;
        EXPECT_EQ(disk.fromParent.load(), levels) << workers;
    }
}

TEST(WalkerDisk, RootsThatAreNotFolders)
{
    TempDir dir;
    const std::string file = dir.writeFile("movie.mov", std::string(9000, 'm'));
    const FileTree t = walk(file).tree;
    ASSERT_EQ(t.count(), 1);
    struct stat info{};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(t.allocated(0), static_cast<std::uint64_t>(info.st_blocks) * 512);
    EXPECT_EQ(t.kind(0), FileKind::video);

    const FileTree missing = walk(dir / "missing").tree;
    EXPECT_EQ(missing.flags(0), NodeFlags::folder | NodeFlags::unreadable);
    EXPECT_EQ(missing.unreadableCount(), 1);

    dir.writeFile("target/x", "1");
    const std::string link = dir.makeSymlink("through-link", dir / "target");
    const FileTree linked = walk(link).tree;
    EXPECT_EQ(linked.rootPath(), dir / "target");
    EXPECT_EQ(linked.requestedRootPath(), link);
    EXPECT_EQ(linked.count(), 2);
}

// True when the folder is a mount point of its own device.
bool isSeparateMount(const std::string& path, const std::string& parent)
{
    struct stat a{}, b{};
    return ::stat(path.c_str(), &a) == 0 && ::stat(parent.c_str(), &b) == 0 && a.st_dev != b.st_dev;
}

TEST(WalkerDisk, SubmountOfDevIsNotEntered)
{
    if (!isSeparateMount("/dev/shm", "/dev")) GTEST_SKIP() << "/dev/shm is not a mount point here";
    const Walker::Result r = walk("/dev", 2);
    const std::int64_t shm = r.tree.indexOfPath("/dev/shm", identity).value_or(-1);
    ASSERT_GE(shm, 0);
    EXPECT_EQ(r.tree.flags(shm), NodeFlags::folder | NodeFlags::otherVolume);
    EXPECT_TRUE(r.tree.children(shm).empty());
    EXPECT_EQ(r.tree.allocated(shm), 0u);
    EXPECT_GE(r.tree.otherVolumeCount(), 1);
}

TEST(WalkerDiskDeathTest, BindMountOfTheSameDeviceIsNotEntered)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    TempDir dir;
    dir.writeFile("source/file", std::string(5000, 's'));
    dir.makeFolder("scan/bound");
    dir.writeFile("scan/own", "1");
    // The mount lives in the child's own namespace and goes with it.
    EXPECT_EXIT(
        {
            if (!OrletTest::enterPrivateMounts()) _exit(2);
            if (::mount((dir / "source").c_str(), (dir / "scan/bound").c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(4);
            const Walker::Result r = walk(dir / "scan", 2);
            const std::int64_t bound = r.tree.indexOfPath(dir / "scan/bound", identity).value_or(-1);
            const bool ok = bound > 0 && r.tree.flags(bound) == (NodeFlags::folder | NodeFlags::otherVolume) &&
                            r.tree.children(bound).empty() && r.tree.otherVolumeCount() == 1 && r.tree.count() == 3;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts the files (not folders) that this process opens on one file system, from the moment it
// is made: the kernel reports every open to it (fanotify), whoever makes it.
class OpenedFiles {
public:
    explicit OpenedFiles(const std::string& onFileSystemOf)
        : fd_(::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC))
    {
        if (fd_ >= 0 &&
            ::fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, FAN_OPEN, AT_FDCWD, onFileSystemOf.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenedFiles()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool watching() const { return fd_ >= 0; }

    // The files opened since the last call, by name.
    std::vector<std::string> take()
    {
        std::vector<std::string> names;
        alignas(fanotify_event_metadata) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                if (event->fd < 0) continue;
                struct stat info{};
                char name[256] = {};
                const std::string self = "/proc/self/fd/" + std::to_string(event->fd);
                if (event->pid == ::getpid() && ::fstat(event->fd, &info) == 0 && !S_ISDIR(info.st_mode) &&
                    ::readlink(self.c_str(), name, sizeof name - 1) > 0)
                    names.emplace_back(name);
                ::close(event->fd);
            }
        }
        return names;
    }

private:
    int fd_;
};

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

// On file systems that share extents, the scan reads listings alone and opens no file; whether a
// file shares blocks with another is asked of the file system only when the tree is asked about
// it, and kept. A reflinked copy and its original share blocks; a plain copy does not.
TEST(WalkerDisk, ScanOnBtrfsOrXfsOpensNoFileAndTheTreeAsksAboutClonesWhenAsked)
{
    const OrletTest::SharingRuns runs = OrletTest::onBtrfsAndXfs([](const std::string& disk) {
        std::string failures;
        const auto expect = [&](bool holds, const std::string& what) {
            if (!holds) failures += what + "; ";
        };
        const std::string original = disk + "/original";
        std::ofstream(original) << std::string(1 << 20, 'd');
        ::mkdir((disk + "/folder").c_str(), 0755);
        for (int k = 0; k < 20; ++k) std::ofstream(disk + "/folder/f" + std::to_string(k)) << std::string(9000, 'f');
        if (std::string failed = OrletTest::copyWithAndWithoutSharing(original, disk + "/clone", disk + "/plain");
            !failed.empty())
            return failed;

        OpenedFiles opened(disk);
        if (!opened.watching()) return std::string("fanotify cannot watch the file system");
        const FileTree t = walk(disk, 3).tree;
        const std::vector<std::string> byScan = opened.take();
        expect(byScan.empty(), "the scan opened" + joined(byScan));
        expect(t.count() == 25, "the scan found " + std::to_string(t.count()) + " entries");

        const auto node = [&](const char* name) { return t.indexOfPath(disk + "/" + name, identity).value_or(0); };
        for (std::int64_t i = 0; i < t.count(); ++i)
            expect(!t.flags(i).contains(NodeFlags::mayShareBlocks), "the scan marked " + t.walkedPath(i));
        expect(t.mayShareBlocks(node("clone")), "the reflinked copy shares no blocks");
        expect(t.mayShareBlocks(node("original")), "its original shares no blocks");
        expect(!t.mayShareBlocks(node("plain")), "the plain copy shares blocks");
        expect(!t.mayShareBlocks(node("folder")), "a folder shares blocks");
        const std::vector<std::string> byAsking = opened.take();
        expect(byAsking.size() == 3, "asking about three files opened" + joined(byAsking));

        // Kept for the tree's life and its clones': asked again, nothing is opened.
        const FileTree copy = t.clone();
        expect(t.mayShareBlocks(node("clone")) && copy.mayShareBlocks(node("clone")) &&
                   !copy.mayShareBlocks(node("plain")),
               "the answers changed");
        expect(opened.take().empty(), "asking again opened the files again");
        return failures;
    });
    for (const auto& [type, failure] : runs.failures) EXPECT_EQ(failure, "") << type;
    if (runs.failures.empty()) GTEST_SKIP() << runs.unavailable;
}

TEST(WalkerDisk, NothingSharesBlocksOnExt4OrTmpfs)
{
    TempDir dir;
    dir.writeFile("a", std::string(100'000, 'a'));
    dir.writeFile("b/c", std::string(100'000, 'c'));
    const FileTree t = walk(dir.path()).tree;
    for (std::int64_t i = 0; i < t.count(); ++i) {
        EXPECT_FALSE(t.flags(i).contains(NodeFlags::mayShareBlocks));
        EXPECT_FALSE(t.mayShareBlocks(i)) << t.walkedPath(i);
    }
}

} // namespace
