#include "OrletCore/deletion/LiveTrash.hpp"

#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/platform/FreedesktopTrash.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/ProcessTableScan.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"
#include "tests/support/FakeProcTree.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/RunProgram.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace OrletCore {
namespace {

namespace fs = std::filesystem;
using OrletTest::pathsOf;
using testing::HasSubstr;

using OrletTest::readFile;

// The standard output of trash-list run in the test's environment, or nothing when it cannot run.
std::optional<std::string> trashList()
{
    auto result = OrletTest::runProgram({"trash-list"});
    if (result.status != 0) return std::nullopt;
    return std::move(result.out);
}

// A trasher over the test home with every live operation: the home Trash, measuring, the in-use
// check of the real process table, its snapshot and the clock.
struct LiveFixture : OrletTest::TrasherFixture {
    Trasher live{policy(), journal, std::make_shared<LiveTrash>()};
    platform::TrashFolder trashFolder = platform::TrashFolder::ofHome(home.path());
};

TEST(LiveTrash, ASessionMovesIntoTheHomeTrashAndJournalsWhereEachItemWent)
{
    LiveFixture f;
    const std::string file = f.file("Reports/q1 ü.pdf", "report");
    const std::string folder = f.home.makeFolder("Documents/Old project");
    const std::string notes = f.home.writeFile("Documents/Old project/notes.txt", "notes");
    struct stat notesInfo{};
    ASSERT_EQ(::stat(notes.c_str(), &notesInfo), 0);
    const auto notesBlocks = static_cast<std::uint64_t>(notesInfo.st_blocks) * 512;
    f.file("q1 ü.pdf", "older one in the Trash already"); // same name, moved first

    DeletionSession session(f.live);
    const auto first = f.item(f.home / "Documents/q1 ü.pdf");
    const auto items = std::vector<DeletionItem>{first, f.item(file), f.item(folder)};
    session.registerItems(items);
    const auto report = session.run({items[0].id, items[1].id, items[2].id}, {}, [] { return false; });

    ASSERT_EQ(pathsOf(report.moved), (std::vector<std::string>{first.url, file, folder})) << testing::PrintToString(report.skipped);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(report.moved[1].bytes, notesBlocks); // measured on disk: one block each
    EXPECT_EQ(report.moved[2].bytes, notesBlocks); // a folder by what lies in it
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(f.trashFolder.files + "/q1 ü 2.pdf"), "report");
    EXPECT_EQ(readFile(f.trashFolder.files + "/Old project/notes.txt"), "notes");

    const auto entries = f.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].trashPath, f.trashFolder.files + "/q1 ü 2.pdf");
    EXPECT_EQ(entries[1].approvedRealPath, file);
    EXPECT_EQ(entries[2].trashPath, f.trashFolder.files + "/Old project");
    EXPECT_TRUE(entries[2].trashedIdentity->isDirectory);
    EXPECT_THAT(readFile(f.trashFolder.info + "/q1 ü 2.pdf.trashinfo"),
                HasSubstr("Path=" + platform::FreedesktopTrash::percentEncoded(file) + "\n"));

    const auto listed = trashList();
    if (!listed) GTEST_SKIP() << "trash-list (Debian package trash-cli) is not available";
    EXPECT_THAT(*listed, HasSubstr(" " + file + "\n"));
    EXPECT_THAT(*listed, HasSubstr(" " + folder + "\n"));
}

TEST(LiveTrash, AFolderSwappedForALinkAfterTheCheckMovesNothing)
{
    LiveFixture f;
    const std::string file = f.file("Inbox/letter.txt", "mine");
    f.home.writeFile("Elsewhere/Inbox/letter.txt", "not to be moved");
    const auto item = f.item(file);
    // Between the safety check and the move, the folder on the way becomes a link.
    Trasher::Operations swapping = Trasher::Operations::live();
    swapping.inUse = [&](const std::string&, const FileStamp&, const MappedFilesSnapshot&) {
        fs::rename(f.home / "Documents", f.home / "Documents-moved");
        fs::create_directory_symlink(f.home / "Elsewhere", f.home / "Documents");
        return InUseReport{};
    };
    const Trasher trasher(f.live.policy(), f.live.journal(), f.live.trash(), swapping);
    const auto report = trasher.run({item}, "S", {}, [] { return false; });

    EXPECT_TRUE(report.moved.empty());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, std::string(Trasher::moveFailedPrefix) +
                                            std::string(platform::FreedesktopTrash::symlinkOnTheWay));
    EXPECT_EQ(readFile(f.home / "Elsewhere/Inbox/letter.txt"), "not to be moved");
    EXPECT_EQ(readFile(f.home / "Documents-moved/Inbox/letter.txt"), "mine");
    EXPECT_TRUE(fs::is_empty(f.trashFolder.files));
    EXPECT_FALSE(fs::exists(f.trashFolder.info) && !fs::is_empty(f.trashFolder.info));
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].result, JournalEntry::Result::skipped);
}

TEST(LiveTrash, SomethingSwappedInRightBeforeTheRenameGoesBackAndStopsTheSession)
{
    LiveFixture f;
    const std::string file = f.file("letter.txt", "mine");
    const std::string next = f.file("next.txt", "next");
    const std::string aside = f.home / "aside.txt";
    // Between the last check and the rename, the approved file goes and another takes its name.
    const auto swapping = std::make_shared<LiveTrash>([&] {
        if (fs::exists(aside)) return;
        fs::rename(file, aside);
        f.home.writeFile("Documents/letter.txt", "theirs");
    });
    const Trasher trasher(f.policy(), f.journal, swapping);
    const auto report = trasher.run({f.item(file), f.item(next)}, "S", {}, [] { return false; });

    EXPECT_TRUE(report.moved.empty());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, Trasher::mismatch);
    EXPECT_TRUE(report.stoppedForMismatch);
    EXPECT_EQ(readFile(file), "theirs"); // back where it came from
    EXPECT_EQ(readFile(next), "next");   // the session stopped before it
    EXPECT_TRUE(fs::is_empty(f.trashFolder.files));
    EXPECT_TRUE(fs::is_empty(f.trashFolder.info));
    const auto entries = f.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].result, JournalEntry::Result::skipped);
    EXPECT_EQ(entries[0].reason, Trasher::mismatch);
    EXPECT_FALSE(entries[0].trashPath.has_value());
}

TEST(LiveTrash, ReportsThePlatformsErrorWhenTheMoveFails)
{
    LiveFixture f;
    const LiveTrash trash;
    const auto move = trash.moveToTrash(f.home / "Documents/none", FileIdentity{1, 2});
    EXPECT_EQ(move, TrashMove::failed(std::system_category().message(ENOENT)));
}

// A FUSE file system whose daemon cannot rename without replacing refuses every move: nothing
// moves, nothing in the Trash is replaced, no info file is left, and the reason says why.
TEST(LiveTrash, OnAFileSystemThatCannotRenameWithoutReplacingNothingMovesAndTheReasonSaysWhy)
{
    const OrletTest::TempDir source;
    LiveFixture f;
    // The home, its Trash and its journal, shown through FUSE from a folder that holds what the
    // fixture made there.
    for (const auto& entry : fs::directory_iterator(f.home.path())) fs::rename(entry, source / entry.path().filename().string());
    const OrletTest::FuseMirror mirror(source.path(), f.home.path());
    if (!mirror.mounted()) GTEST_SKIP() << "no FUSE file system can be mounted here";
    const std::string file = f.file("notes.txt", "mine");
    const std::string trashed = f.home.writeFile(".local/share/Trash/files/notes.txt", "trashed before");

    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()}; // of the home's volume now
    const DeletionReport report = live.run({f.item(file)}, "SESSION-1", {}, [] { return false; });
    EXPECT_TRUE(report.moved.empty());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, std::string(Trasher::moveFailedPrefix) +
                                            std::string(platform::FreedesktopTrash::cannotRenameWithoutReplacing));
    EXPECT_EQ(readFile(file), "mine");
    EXPECT_EQ(readFile(trashed), "trashed before");
    EXPECT_TRUE(fs::is_empty(f.trashFolder.info));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.trashFolder.files), fs::directory_iterator()), 1);
}

TEST(LiveTrash, MovesNothingWhenTheTrashPathCannotBeJournaled)
{
    LiveFixture f;
    const std::string file = f.file("kept.txt");
    const std::string oddDataHome = f.home / "data\xFF";
    ::setenv("XDG_DATA_HOME", oddDataHome.c_str(), 1); // the fixture's home restores it
    const auto move = LiveTrash().moveToTrash(file, *FileIdentity::of(file));
    EXPECT_EQ(move, TrashMove::failed(std::string(LiveTrash::trashPathNotText)));
    EXPECT_EQ(readFile(file), "data");
    EXPECT_FALSE(fs::exists(oddDataHome));
}

// A session's passes over the process table, one per item and one per mapped-files snapshot, run
// on one team of threads that starts once for the whole session, not once per pass; so does the
// thread that prepares each move beside its checks.
TEST(LiveTrash, ASessionStartsTheProcessTableThreadsOnceForAllItsItems)
{
    LiveFixture f;
    OrletTest::FakeProcTree proc(f.home);
    constexpr int itemCount = 30;
    std::vector<DeletionItem> items;
    for (int i = 0; i < itemCount; ++i) items.push_back(f.item(f.file("small" + std::to_string(i) + ".txt")));
    const std::string held = items[7].url;
    for (std::int32_t pid = 1000; pid < 1200; ++pid) {
        proc.addProcess(pid, "worker");
        proc.openFile(pid, 3, f.home.path());
    }
    proc.addProcess(1200, "holder");
    proc.openFile(1200, 4, held);
    const ProcessReader reader = proc.reader();
    Trasher::Operations operations = Trasher::Operations::live();
    operations.inUse = [&](const std::string& realPath, const FileStamp& stamp, const MappedFilesSnapshot& mapped) {
        return InUseChecker::check(realPath, stamp.identity, stamp.isDirectory, mapped, PathCanonicalizer::shared(),
                                   reader);
    };
    operations.takeMappedSnapshot = [&] {
        return MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid(), reader);
    };
    const Trasher trasher(f.policy(), f.journal, std::make_shared<LiveTrash>(), operations);

    const std::uint64_t startedBefore = platform::ParallelTeam::threadsStartedByEveryTeam();
    const auto report = trasher.run(items, "S", {}, [] { return false; });

    EXPECT_EQ(report.moved.size(), itemCount - 1u);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, "In use by holder (pid 1200)");
    // Every pass over the whole table takes as many threads, however busy the machine.
    const platform::ParallelTeam& team = ProcessTableScan::team();
    const std::size_t threads = std::min(ProcessTableScan::threadsFor(201, static_cast<unsigned>(team.size()), 1u), team.size());
    ASSERT_EQ(threads, std::min(ProcessTableScan::threadsFor(201, static_cast<unsigned>(team.size()), 1000u), team.size()));
    EXPECT_GE(team.startedThreads(), threads - 1);
    EXPECT_LE(platform::ParallelTeam::threadsStartedByEveryTeam() - startedBefore, threads) << "its helpers and the side thread";
}

} // namespace
} // namespace OrletCore
