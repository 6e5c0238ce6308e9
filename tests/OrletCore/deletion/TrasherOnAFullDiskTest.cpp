// Trash sessions on a nearly full disk that holds the home folder, its Trash and its journal, and
// putting back what they moved.
#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/journal/PutBack.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"
#include "tests/support/PrivateMounts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OrletCore {
namespace {

namespace fs = std::filesystem;
using OrletTest::failedInChild;

// ext4 keeping some of its blocks for root: a session run as root may write in them. btrfs and xfs
// at the least size their tools make.
enum class FileSystem { tmpfs, ext4, ext4KeepingBlocksForRoot, btrfs, xfs };

constexpr std::size_t diskBytes = 4 << 20;
constexpr int itemCount = 60;
constexpr std::uint64_t KiB = 1024;

bool mountSmall(FileSystem kind, const std::string& folder, const std::string& image)
{
    switch (kind) {
    case FileSystem::tmpfs: return OrletTest::mountSmallTmpfs(folder, diskBytes);
    case FileSystem::btrfs: return OrletTest::mountImage(OrletTest::ImageFileSystem::btrfs, folder, image);
    case FileSystem::xfs: return OrletTest::mountImage(OrletTest::ImageFileSystem::xfs, folder, image);
    default: return OrletTest::mountSmallExt4(folder, image, diskBytes, kind == FileSystem::ext4 ? 0 : 5);
    }
}

// The room xfs sets aside while a name goes into a folder that needs a new block for it (63 blocks
// of 4 KiB measured), which the journal keeps for the way back and the Trash's own folders need
// as they grow: room below that may serve no move.
constexpr std::uint64_t xfsRoomForAName = 256 * KiB;

// The room the session has on the disk: that which it offers to ordinary users, or, where it keeps
// blocks for root, to the session, run as root.
std::uint64_t roomForTheSession(FileSystem kind, const std::string& folder)
{
    return kind == FileSystem::ext4KeepingBlocksForRoot ? OrletTest::roomFree(folder) : OrletTest::roomOffered(folder);
}

// Who puts the session back: the program that ran it, through the same journal store, or a later
// run of it, through a store of its own that knows nothing of the room kept; then also after
// another program took the last of the room the disk offered.
enum class PutBackBy { theSession, aLaterRun, aLaterRunOnAFullDisk };

// Runs one session over 60 small files with the live Trash and journal on a 4 MiB file system
// filled until it offers `room` bytes (to ordinary users), checks what it did, then puts the session back with nothing
// freed meanwhile and checks that everything it moved went back; 0 when all is well. With
// `namesTaken`, new files first take the places that the moved names left in their folder, as far
// as the disk lets them, so the names going back need new room there. With `journalMadeBefore`,
// the journal holds a line before the session, as one an earlier version made does (on btrfs, one
// that is copied when its blocks are written again). Runs in a process of its own, which ends with
// it and its mounts.
int sessionOnANearlyFullDisk(FileSystem kind, std::uint64_t room, bool namesTaken, PutBackBy by,
                             bool journalMadeBefore = false)
{
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    const OrletTest::TempDir images;
    OrletTest::TrasherFixture f; // its home is on the small disk from here on
    if (!mountSmall(kind, f.home.path(), images / "image")) return failedInChild("cannot mount");
    std::vector<DeletionItem> items;
    for (int i = 0; i < itemCount; ++i) items.push_back(f.item(f.file("item-" + std::to_string(i) + ".txt", "x")));
    if (journalMadeBefore) {
        fs::create_directories(fs::path(f.journalPath).parent_path());
        fs::permissions(fs::path(f.journalPath).parent_path(), fs::perms::owner_all);
        const int fd = ::open(f.journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "\n", 1) != 1 || ::fsync(fd) != 0) return failedInChild("cannot make the journal");
        ::close(fd);
    }
    if (!OrletTest::fillUntilRoomIs(f.home.path(), room)) return failedInChild("cannot fill the disk");
    const std::uint64_t roomBefore = roomForTheSession(kind, f.home.path());

    Trasher::Operations operations = f.operations();
    operations.now = [] { return std::chrono::system_clock::now(); }; // put back compares it with the Trash's dates
    const Trasher trasher(f.policy(), f.journal, std::make_shared<LiveTrash>(), operations);
    const DeletionReport report = trasher.run(items, "SESSION-1", {}, [] { return false; });
    const std::uint64_t roomAfter = roomForTheSession(kind, f.home.path());

    // Nothing lost: every item is where it was or in the Trash with its "trashed" entry, which
    // names it there, and the Trash holds nothing else.
    std::map<std::string, JournalEntry> trashedEntries; // by original path
    std::size_t skippedEntries = 0;
    for (const JournalEntry& e : f.journal->entries()) {
        if (e.result == JournalEntry::Result::trashed) trashedEntries.emplace(e.originalPath, e);
        if (e.result == JournalEntry::Result::skipped) ++skippedEntries;
    }
    std::set<std::string> journaledInTrash;
    for (const DeletionItem& item : items) {
        const auto entry = trashedEntries.find(item.url);
        const bool inPlace = fs::exists(fs::symlink_status(item.url));
        if (inPlace == (entry != trashedEntries.end())) return failedInChild(item.url + ": moved without its entry, or journaled but still there");
        if (inPlace) continue;
        const auto landed = FileStamp::of(*entry->second.trashPath);
        if (!landed || landed->identity != item.scanStamp.identity) return failedInChild(item.url + ": not in the Trash where its entry says");
        journaledInTrash.insert(*entry->second.trashPath);
    }
    const std::string trashFiles = f.home.dataHome() + "/Trash/files";
    for (const auto& inTrash : fs::exists(trashFiles) ? fs::directory_iterator(trashFiles) : fs::directory_iterator())
        if (!journaledInTrash.contains(inTrash.path().string())) return failedInChild(inTrash.path().string() + ": in the Trash without an entry");
    if (report.moved.size() != trashedEntries.size()) return failedInChild("the report and the journal differ on what moved");

    // Items are skipped only when their info file finds no room, and the session stops only when
    // the entry after a move would find none.
    const std::string noRoom = std::string(Trasher::moveFailedPrefix) + std::strerror(ENOSPC);
    for (std::size_t i = 0; i < report.skipped.size(); ++i) {
        const std::string& reason = report.skipped[i].reason;
        const bool stop = reason == Trasher::journalUnwritable && i + 1 == report.skipped.size() && report.journalFailed;
        if (reason != noRoom && !stop) return failedInChild("skipped with \"" + reason + "\"");
    }
    if (report.stoppedForMismatch || report.cancelled) return failedInChild("stopped for another reason");
    if (skippedEntries != report.skipped.size() - (report.journalFailed ? 1 : 0)) return failedInChild("a skip was not journaled");

    // What the disk has room for moves: a session that left items behind leaves less room than an
    // item and its entry take, and every item moved took no more than its info file and its entry.
    // On xfs the journal keeps room for a name's way back, and the Trash's folders need more while
    // they grow.
    const std::uint64_t block = kind == FileSystem::ext4 || kind == FileSystem::ext4KeepingBlocksForRoot ? 1024 : 4096;
    const std::uint64_t perItem = block + (block < 4096 ? 2 * block : 1024);
    const std::uint64_t left = static_cast<std::uint64_t>(itemCount) - report.moved.size();
    const std::uint64_t unusable = 16 * KiB + (kind == FileSystem::xfs ? 2 * xfsRoomForAName : 0);
    if (left > 0 && roomAfter >= unusable)
        return failedInChild(std::to_string(left) + " items left behind with " + std::to_string(roomAfter) + " bytes free (" +
                             (report.skipped.empty() ? std::string("none skipped") : "the last skipped: " + report.skipped.back().reason) + ")");
    // The Trash's and the journal's folders, the last entries' room.
    const std::uint64_t slack = 32 * KiB + (kind == FileSystem::xfs ? 2 * xfsRoomForAName : 0);
    const std::uint64_t expected =
        roomBefore > slack ? std::min<std::uint64_t>(itemCount, (roomBefore - slack) / perItem) : 0;
    if (report.moved.size() < expected)
        return failedInChild("moved " + std::to_string(report.moved.size()) + " of " + std::to_string(itemCount) + ", fewer than the " +
                             std::to_string(expected) + " the disk has room for");

    // Names that find no room on the full disk are refused; the others go on filling the folder's
    // blocks of names, wherever their hashes place them.
    for (int i = 0; namesTaken && i < 3000; ++i)
        if (std::FILE* other = std::fopen((f.home.path() + "/Documents/else-" + std::to_string(i) + ".txt").c_str(), "w"))
            std::fclose(other);

    if (by == PutBackBy::aLaterRunOnAFullDisk && !OrletTest::fillUntilRoomIs(f.home.path(), 0))
        return failedInChild("cannot fill the disk again");

    // The way back stays open: everything the session moved goes back, each with its entry.
    const auto journal = by == PutBackBy::theSession ? f.journal : std::make_shared<JournalStore>(f.journal->url());
    const PutBack putBack(f.policy(), journal, std::make_shared<LiveRestore>());
    std::size_t restored = 0;
    for (const PutBackResult& result : putBack.putBackSession("SESSION-1")) {
        if (!result.restored || result.reason)
            return failedInChild(result.path + " not put back (" + std::to_string(restored) + " of " +
                                 std::to_string(report.moved.size()) + " were): " + result.reason.value_or(""));
        ++restored;
    }
    if (restored != report.moved.size()) return failedInChild("put back " + std::to_string(restored) + " of " + std::to_string(report.moved.size()));
    for (const DeletionItem& item : items)
        if (!fs::exists(fs::symlink_status(item.url))) return failedInChild(item.url + ": not back in its place");
    if (!journal->restorable().empty()) return failedInChild("put back without its entry");

    ::umount2(f.home.path().c_str(), MNT_DETACH);
    return 0;
}

struct FullDiskCase {
    int kib;
    bool namesTaken;
    PutBackBy by;
};

std::string describe(const char* name, const FullDiskCase& c)
{
    const char* by = c.by == PutBackBy::theSession ? ""
                     : c.by == PutBackBy::aLaterRun ? ", put back by a later run"
                                                    : ", put back by a later run on a full disk";
    return std::string(name) + " with " + std::to_string(c.kib) + " KiB free" + (c.namesTaken ? ", names taken" : "") + by;
}

TEST(TrasherOnAFullDisk, MovesWhatTheDiskHasRoomForJournalsEveryMoveAndCanPutEverythingBack)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the session's threads need a process of their own
    for (const FileSystem kind : {FileSystem::tmpfs, FileSystem::ext4}) {
        const char* name = kind == FileSystem::tmpfs ? "tmpfs" : "ext4";
        if (kind == FileSystem::ext4 && !OrletTest::canMountSmallExt4()) {
            std::printf("no small %s file system can be mounted here\n", name);
            continue;
        }
        const FullDiskCase cases[] = {
            {100, false, PutBackBy::theSession},         {100, true, PutBackBy::theSession},
            {200, false, PutBackBy::theSession},         {200, true, PutBackBy::theSession},
            {268, false, PutBackBy::theSession},         {328, false, PutBackBy::theSession},
            {100, false, PutBackBy::aLaterRun},          {268, false, PutBackBy::aLaterRun},
            {100, true, PutBackBy::aLaterRunOnAFullDisk}, {268, false, PutBackBy::aLaterRunOnAFullDisk},
        };
        for (const FullDiskCase& c : cases) {
            SCOPED_TRACE(describe(name, c));
            EXPECT_EXIT(::_exit(sessionOnANearlyFullDisk(kind, c.kib * KiB, c.namesTaken, c.by)), ::testing::ExitedWithCode(0), "");
        }
    }
}

// btrfs copies a block it rewrites, so the journal's part-filled last block needs a new one; xfs
// sets room aside while a name goes back into a folder that gave its block back. A later run puts
// back all the same.
TEST(TrasherOnAFullDisk, ALaterRunPutsEverythingBackOnBtrfsAndXfs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [kind, image] : {std::pair{FileSystem::btrfs, OrletTest::ImageFileSystem::btrfs},
                                     std::pair{FileSystem::xfs, OrletTest::ImageFileSystem::xfs}}) {
        const char* name = OrletTest::nameOf(image);
        if (!OrletTest::canMountImage(image)) {
            std::printf("no %s file system can be mounted here (root, loop devices and mkfs.%s are needed)\n", name, name);
            continue;
        }
        // On xfs the room kept for a name's way back leaves a session at these sizes little to
        // move: at 1000 KiB it moves everything and empties the folder.
        std::vector<int> sizes{50, 268, 400};
        if (kind == FileSystem::xfs) sizes.push_back(1000);
        for (const int kib : sizes)
            for (const PutBackBy by : {PutBackBy::aLaterRun, PutBackBy::aLaterRunOnAFullDisk}) {
                const FullDiskCase c{kib, false, by};
                SCOPED_TRACE(describe(name, c));
                EXPECT_EXIT(::_exit(sessionOnANearlyFullDisk(kind, c.kib * KiB, c.namesTaken, c.by)), ::testing::ExitedWithCode(0), "");
            }
        if (kind == FileSystem::btrfs) {
            SCOPED_TRACE("btrfs with 268 KiB free and a journal made before, put back by a later run on a full disk");
            EXPECT_EXIT(::_exit(sessionOnANearlyFullDisk(kind, 268 * KiB, false, PutBackBy::aLaterRunOnAFullDisk, true)),
                        ::testing::ExitedWithCode(0), "");
        }
    }
}

// Runs a session of a few files on a disk with room for one info file, whose journal another
// program gave room past its end beyond a gap, or room with a hole punched at its start, and checks
// that nothing moved without its line; 0 when all is well. The journal's last line ends close to
// the end of its first block, so an entry after it reaches into the gap.
int sessionWithAHoleInTheRoom(FileSystem kind, bool roomBeyondAGap)
{
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    const OrletTest::TempDir images;
    OrletTest::TrasherFixture f;
    if (!mountSmall(kind, f.home.path(), images / "image")) return failedInChild("cannot mount");
    std::vector<DeletionItem> items;
    for (int i = 0; i < 3; ++i) items.push_back(f.item(f.file("item-" + std::to_string(i) + ".txt", "x")));

    fs::create_directories(fs::path(f.journalPath).parent_path());
    const int fd = ::open(f.journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string line = std::string(3995, 'x') + "\n";
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return failedInChild("cannot write the journal");
    const off_t end = static_cast<off_t>(line.size());
    constexpr off_t room = 256 * 1024;
    const bool made = roomBeyondAGap
                          ? ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 2 * 4096, room) == 0
                          : ::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, room) == 0 &&
                                ::fallocate(fd, FALLOC_FL_KEEP_SIZE | FALLOC_FL_PUNCH_HOLE, 4096, 4 * 4096) == 0;
    if (!made || ::fsync(fd) != 0) return failedInChild("cannot give the journal its room");
    ::close(fd);
    if (!OrletTest::fillUntilRoomIs(f.home.path(), 4096)) return failedInChild("cannot fill the disk");

    Trasher::Operations operations = f.operations();
    operations.now = [] { return std::chrono::system_clock::now(); };
    const Trasher trasher(f.policy(), f.journal, std::make_shared<LiveTrash>(), operations);
    const DeletionReport report = trasher.run(items, "SESSION-1", {}, [] { return false; });

    std::set<std::string> trashed;
    for (const JournalEntry& e : f.journal->entries())
        if (e.result == JournalEntry::Result::trashed) trashed.insert(e.originalPath);
    for (const DeletionItem& item : items)
        if (!fs::exists(fs::symlink_status(item.url)) && !trashed.contains(item.url))
            return failedInChild(item.url + ": moved without its line");
    for (const DeletionReport::Skipped& skipped : report.skipped)
        if (skipped.reason == Trasher::movedButNotJournaled) return failedInChild(skipped.path + ": " + skipped.reason);
    ::umount2(f.home.path().c_str(), MNT_DETACH);
    return 0;
}

TEST(TrasherOnAFullDisk, RoomPastTheJournalWithAGapIsNotCountedAndNothingMovesWithoutItsLine)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const FileSystem kind : {FileSystem::tmpfs, FileSystem::ext4}) {
        if (kind == FileSystem::ext4 && !OrletTest::canMountSmallExt4()) continue;
        for (const bool roomBeyondAGap : {true, false}) {
            SCOPED_TRACE(std::string(kind == FileSystem::tmpfs ? "tmpfs" : "ext4") +
                         (roomBeyondAGap ? ", room beyond a gap" : ", the start of the room punched"));
            EXPECT_EXIT(::_exit(sessionWithAHoleInTheRoom(kind, roomBeyondAGap)), ::testing::ExitedWithCode(0), "");
        }
    }
}

TEST(TrasherOnAFullDisk, ASessionRunAsRootMovesWhatTheBlocksKeptForRootHaveRoomFor)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root may write in the blocks kept for root";
    if (!OrletTest::canMountSmallExt4()) GTEST_SKIP() << "no small ext4 file system can be mounted here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const PutBackBy by : {PutBackBy::theSession, PutBackBy::aLaterRun}) {
        SCOPED_TRACE(by == PutBackBy::theSession ? "put back by the session" : "put back by a later run");
        // Ordinary users are offered nothing, root the blocks kept for it.
        EXPECT_EXIT(::_exit(sessionOnANearlyFullDisk(FileSystem::ext4KeepingBlocksForRoot, 0, false, by)),
                    ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace OrletCore
