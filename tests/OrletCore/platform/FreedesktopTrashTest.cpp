/*
 * Exercises moving items into a home Trash and back out, on real files under a temporary home. The
 * tests take the identity of an item, its device and inode, then ask for the move and compare what
 * ends up in the files and info folders with the text and names that the pure helpers compute.
 * Several tests change the file system between the identity check and the move, or through a
 * callback that runs just before the rename, to show that a swapped item is refused or returned.
 * Failed moves are followed by a look at the info folder, where a reserved name must not remain.
 */
#include "OrletCore/platform/FreedesktopTrash.hpp"

#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>


namespace OrletCore::platform {
namespace {

namespace fs = std::filesystem;
using Identity = FreedesktopTrash::Identity;
using OrletTest::TempDir;
using OrletTest::TempHome;

using OrletTest::readFile;

// The device and inode pair stays the same when an item is renamed within a file system, which is
// what lets a test follow one item into the Trash. lstat describes a symbolic link itself, not its
// target.
Identity identityOf(const std::string& path)
{
    struct stat info{};
    // EXPECT does not stop the caller: after a failure the zeroed struct yields the identity 0, 0.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool exists(const std::string& path)
{
    // With lstat a dangling link still counts as present, and a failure of any kind reads as
    // absent.
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    // Directory order is unspecified, so lists can be compared only once sorted. The order is by
    // bytes: "first 2.txt" comes before "first.txt" because a space is less than a dot.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets TZ for the life of the object.
class TimeZone {
public:
    // The old value is copied before setenv, since the pointer from getenv may not survive the
    // change. tzset then makes the C library take up the new zone.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A TZ that was unset is removed again rather than set to an empty string, which the C library
    // treats differently.
    ~TimeZone()
    {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, as opposed to set to an empty string.
    std::optional<std::string> saved_;
};

// Runs a program with the current environment; its standard output, or nothing when it could not
// be started or failed.
std::optional<std::string> run(std::vector<std::string> arguments)
{
    // The status is -1 when the program could not be started, so the one test for zero covers that
    // case and a failing exit alike.
    auto result = OrletTest::runProgram(std::move(arguments));
    if (result.status != 0) return std::nullopt;
    // The explicit move is needed because a member of a local is not moved from automatically on
    // return.
    return std::move(result.out);
}

TEST(FreedesktopTrash, PercentEncodesEverythingButUnreservedCharactersAndSlashes)
{
    EXPECT_EQ(FreedesktopTrash::percentEncoded("/home/ann/Az09-._~/x"), "/home/ann/Az09-._~/x");
    // Encoding goes byte by byte: the two bytes of é become two escapes, and \xFF, which is not
    // valid UTF-8, is escaped like the rest. The percent sign must be escaped too, or reading the
    // path back would be ambiguous.
    EXPECT_EQ(FreedesktopTrash::percentEncoded("/a b/\xC3\xA9t\xC3\xA9%#?&+\n\xFF"),
              "/a%20b/%C3%A9t%C3%A9%25%23%3F%26%2B%0A%FF");
}

TEST(FreedesktopTrash, InfoTextCarriesThePathAndTheLocalDate)
{
    // POSIX zone strings count westward, so the minus sign means east: 09:26:53 UTC becomes
    // 11:26:53.
    const TimeZone zone("XYZ-02"); // two hours east of UTC
    const std::chrono::system_clock::time_point at{std::chrono::seconds(1'741'944'413)}; // 09:26:53Z
    // The extra 900 milliseconds show that the date is cut to whole seconds; rounding would give
    // 11:26:54.
    EXPECT_EQ(FreedesktopTrash::infoText("/home/ann/a b.txt", at + std::chrono::milliseconds(900)),
              "[Trash Info]\nPath=/home/ann/a%20b.txt\nDeletionDate=2025-03-14T11:26:53\n");
}

TEST(FreedesktopTrash, CandidateNamesCountUpBeforeTheExtensionAndFitTheInfoFile)
{
    // A file name may have 255 bytes and ".trashinfo" takes 10, leaving 245 for the name. With
    // ".mov" the stem gets 241 bytes, and with " 7" as well it gets 239.
    const std::string longStem(300, 'a');
    // 120 two-byte characters: an odd budget would cut one in half.
    std::string accented;
    // 130 characters make 260 bytes, over the 245 available. The cut falls back to 244 bytes, or
    // 122 whole characters; with " 2" added, 243 remain and 242 are used.
    for (int i = 0; i < 130; ++i) accented += "\xC3\xA9";
    struct Case {
        std::string name;
        unsigned attempt;
        bool isDirectory;
        std::string expected;
    };
    // Attempt 1 is the plain name and later attempts add their number. Only the last dot starts an
    // extension, a leading dot does not, and a folder has none, so its number goes at the very
    // end.
    const Case cases[] = {
        {"notes.txt", 1, false, "notes.txt"},
        {"notes.txt", 2, false, "notes 2.txt"},
        {"archive.tar.gz", 12, false, "archive.tar 12.gz"},
        {".bashrc", 3, false, ".bashrc 3"},
        {"My.Project", 2, true, "My.Project 2"},
        {"README", 2, false, "README 2"},
        {longStem + ".mov", 1, false, std::string(241, 'a') + ".mov"},
        {longStem + ".mov", 7, false, std::string(239, 'a') + " 7.mov"},
        {accented, 1, true, accented.substr(0, 244)},
        {accented, 2, true, accented.substr(0, 242) + " 2"},
    };
    for (const Case& c : cases) {
        const std::string name = FreedesktopTrash::candidateName(c.name, c.attempt, c.isDirectory);
        EXPECT_EQ(name, c.expected) << c.name << " #" << c.attempt;
        EXPECT_LE(name.size() + std::string_view(".trashinfo").size(), 255u);
    }
}

// Members are initialised in the order they are declared: home must come before trash, which is
// built from its path, and trash before folder, which is obtained from it.
struct TrashFixture {
    TempHome home;
    FreedesktopTrash trash = FreedesktopTrash::ofHome(home.path());
    const TrashFolder& folder = trash.folder();
    // One fixed moment for the whole test, so an info file can be compared exactly with the text
    // computed for the same time.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    // Takes the identity right before the move, so the check passes unless something interferes.
    // Tests about swapped items call moveToTrash themselves with an identity taken earlier.
    FreedesktopTrash::Result move(const std::string& path) const
    {
        return trash.moveToTrash(path, identityOf(path), now);
    }
};

TEST(FreedesktopTrash, MovesTheItemAndWritesAnInfoFileThatTrashToolsRead)
{
    TrashFixture f;
    const std::string file = f.home.writeFile("Documents/été 2024/a b.txt", "hello");
    const Identity before = identityOf(file);

    const auto result = f.move(file);
    ASSERT_TRUE(result.location.has_value()) << result.description;
    EXPECT_EQ(*result.location, f.folder.files + "/a b.txt");
    EXPECT_FALSE(exists(file));
    // The same device and inode prove that the item was renamed, not copied and deleted.
    const Identity after = identityOf(*result.location);
    EXPECT_EQ(after.device, before.device);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(readFile(*result.location), "hello");

    const std::string info = f.folder.info + "/a b.txt.trashinfo";
    EXPECT_EQ(readFile(info), FreedesktopTrash::infoText(file, f.now));
    struct stat infoStat{};
    ASSERT_EQ(::stat(info.c_str(), &infoStat), 0);
    // Only the owner may read the info file, which reveals the original path; the folder below is
    // closed to others in the same way.
    EXPECT_EQ(infoStat.st_mode & 0777, 0600u);
    struct stat filesStat{};
    ASSERT_EQ(::stat(f.folder.files.c_str(), &filesStat), 0);
    EXPECT_EQ(filesStat.st_mode & 0777, 0700u);

    const auto listed = run({"trash-list"});
    // The skip comes last so that all the checks above have run even where the tool is not
    // installed.
    if (!listed) GTEST_SKIP() << "trash-list (Debian package trash-cli) is not available";
    // The tool prints the path decoded, so finding the accents and spaces here shows that the
    // escapes in the info file are understood by another program.
    EXPECT_THAT(*listed, testing::HasSubstr(" " + file + "\n"));
}

// An info file prepared ahead of a move is the one the move of its path links, under whatever
// name is free; one prepared for another path is not used, and one left unused leaves nothing.
TEST(FreedesktopTrash, APreparedInfoFileIsLinkedByTheMoveOfItsPathOnly)
{
    TrashFixture f;
    const std::string first = f.home.writeFile("first.txt", "1");
    // Preparing does not create the Trash folders, so it gives nothing until the first move has
    // made them.
    EXPECT_FALSE(f.trash.prepareInfo(first, f.now).has_value()) << "no Trash yet";
    ASSERT_TRUE(f.move(first).location.has_value());

    // An hour's difference tells the two sources apart: an info file dated earlier was prepared,
    // one dated now was written by the move itself.
    const auto earlier = f.now - std::chrono::hours(1);
    const std::string notes = f.home.writeFile("a/first.txt", "a");
    const std::string other = f.home.writeFile("b/other.txt", "b");
    const std::string unused = f.home.writeFile("c/unused.txt", "c");
    {
        // The inner scope ends the life of both prepared files before the last listing, which
        // would show anything they left behind.
        const auto forNotes = f.trash.prepareInfo(notes, earlier);
        const auto forUnused = f.trash.prepareInfo(unused, earlier);
        ASSERT_TRUE(forNotes && forUnused);
        EXPECT_EQ(namesIn(f.folder.info), std::vector<std::string>{"first.txt.trashinfo"}) << "no name before the move";

        // The name first.txt is held by the first move, so this one gets "first 2.txt". The date
        // passed here is not used, as the prepared text already carries the earlier one.
        const auto moved = f.trash.moveToTrash(notes, identityOf(notes), f.now, {}, &*forNotes);
        EXPECT_EQ(moved.location, f.folder.files + "/first 2.txt") << "the name taken moves on";
        EXPECT_EQ(readFile(f.folder.info + "/first 2.txt.trashinfo"), FreedesktopTrash::infoText(notes, earlier));

        // This hands over the info file prepared for another path. The move must still succeed,
        // with its own path and the date of now.
        ASSERT_TRUE(f.trash.moveToTrash(other, identityOf(other), f.now, {}, &*forUnused).location.has_value());
        EXPECT_EQ(readFile(f.folder.info + "/other.txt.trashinfo"), FreedesktopTrash::infoText(other, f.now));
    }
    EXPECT_EQ(namesIn(f.folder.info),
              (std::vector<std::string>{"first 2.txt.trashinfo", "first.txt.trashinfo", "other.txt.trashinfo"}));
}

TEST(FreedesktopTrash, TakenNamesMoveOnAndNothingIsReplaced)
{
    TrashFixture f;
    // An entry of the Trash without its info file still holds its name.
    const std::string orphan = f.home.writeFile(".local/share/Trash/files/notes 2.txt", "orphan");
    // The first file gets notes.txt. The second finds that taken and "notes 2.txt" held by the
    // orphan, so it gets 3, and the third gets 4.
    std::vector<std::string> locations;
    for (const char* folder : {"a", "b", "c"}) {
        const std::string file = f.home.writeFile(std::string(folder) + "/notes.txt", folder);
        const auto result = f.move(file);
        ASSERT_TRUE(result.location.has_value()) << result.description;
        locations.push_back(*result.location);
        EXPECT_EQ(readFile(*result.location), folder);
    }
    EXPECT_EQ(locations, (std::vector<std::string>{f.folder.files + "/notes.txt", f.folder.files + "/notes 3.txt",
                                                   f.folder.files + "/notes 4.txt"}));
    EXPECT_EQ(readFile(orphan), "orphan");
    // There is no "notes 2.txt.trashinfo": the attempt that met the orphan must give up the info
    // name it tried, or the orphan would gain a false origin.
    EXPECT_EQ(namesIn(f.folder.info),
              (std::vector<std::string>{"notes 3.txt.trashinfo", "notes 4.txt.trashinfo", "notes.txt.trashinfo"}));
    EXPECT_THAT(readFile(f.folder.info + "/notes 3.txt.trashinfo"), testing::HasSubstr("Path=" + f.home.path() + "/b/notes.txt\n"));

    // Folders keep their whole name before the number.
    const std::string folder = f.home.makeFolder("x/My.Project");
    f.home.makeFolder("y/My.Project");
    ASSERT_TRUE(f.move(folder).location.has_value());
    // The second folder becomes "My.Project 2", not "My 2.Project", because the dot in a folder's
    // name starts no extension.
    EXPECT_EQ(f.move(f.home / "y/My.Project").location, f.folder.files + "/My.Project 2");
}

TEST(FreedesktopTrash, ALongNameIsShortenedInTheTrashAndKeptWholeInTheInfoFile)
{
    TrashFixture f;
    // With ".trashinfo" added the name would have 260 bytes, 5 over the limit, so the stem loses 5
    // and goes from 246 to 241.
    const std::string name = std::string(246, 'n') + ".dat"; // 250 bytes: fits a folder, not NAME.trashinfo
    const std::string file = f.home.writeFile("long/" + name, "x");
    const auto result = f.move(file);
    ASSERT_TRUE(result.location.has_value()) << result.description;
    const std::string stored = std::string(241, 'n') + ".dat";
    EXPECT_EQ(*result.location, f.folder.files + "/" + stored);
    EXPECT_THAT(readFile(f.folder.info + "/" + stored + ".trashinfo"), testing::HasSubstr("Path=" + file + "\n"));
}

TEST(FreedesktopTrash, AnItemOnAnotherDeviceStaysWhereItIs)
{
    TrashFixture f;
    const std::string mountPoint = f.home.makeFolder("elsewhere");
    std::string folder = mountPoint;
    // A tmpfs has a device number of its own, so a rename from it into the Trash fails with EXDEV
    // although the path lies inside the home.
    const bool mounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") == 0;
    std::optional<TempDir> shm;
    if (!mounted) {
        // Without the right to mount, another file system that happens to be here will do.
        struct stat home{}, other{};
        // On the same device the rename would simply succeed and the test would prove nothing.
        if (::stat("/dev/shm", &other) != 0 || ::stat(f.home.path().c_str(), &home) != 0 || home.st_dev == other.st_dev)
            GTEST_SKIP() << "no second file system to move from";
        ::setenv("TMPDIR", "/dev/shm", 1);
        // TMPDIR points to the other file system only while this folder is created.
        shm.emplace();
        ::unsetenv("TMPDIR");
        folder = shm->path();
    }
    const std::string file = folder + "/big.iso";
    std::ofstream(file) << "data";

    const auto result = f.move(file);
    EXPECT_FALSE(result.location.has_value());
    EXPECT_EQ(result.error, std::errc::cross_device_link);
    EXPECT_EQ(result.description, std::system_category().message(EXDEV));
    EXPECT_TRUE(exists(file));
    // Nothing may stay reserved for an item that never arrived.
    EXPECT_TRUE(namesIn(f.folder.info).empty());
    // A detaching unmount works even if the mount is busy; left mounted, the folder could not be
    // removed with the temporary home.
    if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(FreedesktopTrash, RefusesAPathSwappedAfterItWasChecked)
{
    TrashFixture f;
    const std::string file = f.home.writeFile("Projects/old/report.pdf", "mine");
    // Every attempt below passes this one identity, as a caller would that checked the item before
    // the paths changed.
    const Identity checked = identityOf(file);

    // A folder on the way becomes a link to a place that holds an item of the same name.
    f.home.writeFile("Elsewhere/old/report.pdf", "theirs");
    fs::rename(f.home / "Projects", f.home / "Projects-real");
    f.home.makeSymlink("Projects", f.home / "Elsewhere");
    auto result = f.trash.moveToTrash(file, checked, f.now);
    EXPECT_FALSE(result.location.has_value());
    EXPECT_EQ(result.description, FreedesktopTrash::symlinkOnTheWay);

    // Even a link back to the very folder that was checked is not followed.
    fs::remove(f.home / "Projects");
    // Here the path leads to the checked inode again, so comparing identities alone would let it
    // through; only the refusal of links on the way stops it.
    f.home.makeSymlink("Projects", f.home / "Projects-real");
    result = f.trash.moveToTrash(file, checked, f.now);
    EXPECT_EQ(result.description, FreedesktopTrash::symlinkOnTheWay);

    // The item itself replaced by another file under the same name.
    fs::remove(f.home / "Projects");
    fs::rename(f.home / "Projects-real", f.home / "Projects");
    // The checked file is kept under another name rather than deleted, so that its inode number
    // cannot be given to the new file.
    fs::rename(file, f.home / "Projects/kept.pdf");
    f.home.writeFile("Projects/old/report.pdf", "impostor");
    result = f.trash.moveToTrash(file, checked, f.now);
    EXPECT_FALSE(result.location.has_value());
    EXPECT_EQ(result.description, FreedesktopTrash::notTheCheckedItem);
    EXPECT_FALSE(result.foreignItemMoved); // found by the last check: nothing reached the Trash

    EXPECT_EQ(readFile(f.home / "Elsewhere/old/report.pdf"), "theirs");
    EXPECT_EQ(readFile(file), "impostor");
    EXPECT_TRUE(namesIn(f.folder.files).empty());
    EXPECT_TRUE(namesIn(f.folder.info).empty());
}

TEST(FreedesktopTrash, SomethingSwappedInRightBeforeTheRenameGoesStraightBack)
{
    // Between the last check and the rename, the checked file goes and another takes its name.
    TrashFixture f;
    const std::string file = f.home.writeFile("Documents/notes.txt", "mine");
    const std::string kept = f.home / "Documents/kept.txt";
    const Identity checked = identityOf(file);
    // The callback runs after the last check and before the rename, so the identity was still
    // right when it was looked at.
    const auto result = f.trash.moveToTrash(file, checked, f.now, [&] {
        fs::rename(file, kept);
        f.home.writeFile("Documents/notes.txt", "theirs");
    });
    EXPECT_FALSE(result.location.has_value());
    EXPECT_EQ(result.description, FreedesktopTrash::notTheCheckedItem);
    // Unlike a swap found by the last check, here the wrong item did reach the Trash and had to be
    // renamed back to its place.
    EXPECT_TRUE(result.foreignItemMoved);
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(readFile(kept), "mine");
    EXPECT_TRUE(namesIn(f.folder.files).empty());
    EXPECT_TRUE(namesIn(f.folder.info).empty());
}

TEST(FreedesktopTrash, PuttingBackMovesOnlyTheExpectedItemAndKeepsTheInfoFileOtherwise)
{
    TrashFixture f;
    const std::string file = f.home.writeFile("Documents/notes.txt", "mine");
    const auto trashed = f.move(file);
    ASSERT_TRUE(trashed.location) << trashed.description;
    const Identity moved = identityOf(*trashed.location);
    const std::string info = f.folder.info + "/notes.txt.trashinfo";

    // The item in the Trash is another file already: nothing moves.
    auto result = FreedesktopTrash::moveOutOfTrash(*trashed.location, file, Identity{moved.device, moved.inode + 1});
    // An inode number one higher stands in for a different file; the mismatch is found before
    // anything is renamed.
    EXPECT_EQ(result.description, FreedesktopTrash::notTheCheckedItem);
    EXPECT_FALSE(exists(file));

    // Swapped between the last check and the rename: what arrived goes back into the Trash.
    const std::string aside = f.home / "aside.txt";
    // The same kind of callback in the opposite direction: the true item goes aside and another
    // takes its place in the Trash just before the rename.
    result = FreedesktopTrash::moveOutOfTrash(*trashed.location, file, moved, [&] {
        fs::rename(*trashed.location, aside);
        f.home.writeFile(".local/share/Trash/files/notes.txt", "theirs");
    });
    EXPECT_EQ(result.description, FreedesktopTrash::notTheCheckedItem);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(readFile(*trashed.location), "theirs");
    // The info file goes only after a successful return, because without it the item still in the
    // Trash would lose its original path.
    EXPECT_TRUE(exists(info));

    fs::remove(*trashed.location);
    fs::rename(aside, *trashed.location);
    result = FreedesktopTrash::moveOutOfTrash(*trashed.location, file, moved);
    EXPECT_EQ(result.location, file) << result.description;
    EXPECT_EQ(readFile(file), "mine");
    EXPECT_FALSE(exists(info));
}

TEST(FreedesktopTrash, InfoFilesReadBackWhatWasWritten)
{
    TrashFixture f;
    const std::string file = f.home.writeFile("Documents/a b%.txt", "x");
    const auto trashed = f.move(file);
    ASSERT_TRUE(trashed.location);
    const auto info = FreedesktopTrash::infoOf(*trashed.location);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, file);
    // The info file stores whole seconds, so the fraction of the original time is dropped before
    // comparing.
    EXPECT_EQ(info->deletedAt, std::chrono::floor<std::chrono::seconds>(f.now));

    // The path ends in the middle of an escape, "%2" without its second digit. Such a file gives
    // no result rather than a guessed path.
    f.home.writeFile(".local/share/Trash/info/broken.trashinfo", "[Trash Info]\nPath=/a%2\nDeletionDate=2025-01-01T00:00:00\n");
    f.home.writeFile(".local/share/Trash/info/undated.trashinfo", "[Trash Info]\nPath=/a\n");
    for (const char* name : {"broken", "undated", "missing"})
        EXPECT_FALSE(FreedesktopTrash::infoOf(f.folder.files + "/" + name)) << name;
}

// A child moving file after file into the Trash is killed at some moment, again and again: every
// info file it leaves behind is whole, so no trash tool reads a broken one and no name stays taken
// by an empty file.
TEST(FreedesktopTrash, AKillInTheMiddleOfAMoveLeavesNoEmptyOrPartialInfoFile)
{
    TrashFixture f;
    const std::string folder = f.home.makeFolder("Documents");
    // Waits are spread over 200 to 2199 microseconds so that kills land at different points: round
    // 1 waits 237 and round 55 waits 235, as 55 times 37 is 2035, less 2000.
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test framework or runs the
            // destructor that belongs to the parent; only SIGKILL ends it.
            for (int i = 0;; ++i) {
                // Round and counter make every name unique, so no item gets a number added and the
                // name in the Trash is the original one.
                const std::string file = folder + "/f" + std::to_string(round) + "-" + std::to_string(i);
                const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                if (fd >= 0) ::close(fd);
                (void)f.trash.moveToTrash(file, std::nullopt, f.now);
            }
        }
        // Mostly short lives, to land kills inside moves; every tenth child lives long enough to
        // finish some moves even on a loaded machine or under the sanitizers.
        ::usleep(static_cast<useconds_t>(round % 10 == 9 ? 30'000 : 200 + (round * 37) % 2000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    int infoFiles = 0;
    for (const std::string& name : namesIn(f.folder.info)) {
        if (!name.ends_with(".trashinfo")) continue;
        ++infoFiles;
        // Works back from "f3-0.trashinfo" to the path Documents/f3-0, from which the full
        // expected text is computed. The child inherited the same time through fork.
        const std::string original = folder + "/" + name.substr(0, name.size() - std::string_view(".trashinfo").size());
        EXPECT_EQ(readFile(f.folder.info + "/" + name), FreedesktopTrash::infoText(original, f.now)) << name;
    }
    // Guards against an empty pass: with no info files at all, the loop above would have checked
    // nothing.
    EXPECT_GT(infoFiles, 0);
    // Calls runProgram directly because the tool's complaints are on standard error, which the
    // helper above drops.
    const auto listed = OrletTest::runProgram({"trash-list"});
    if (listed.status == -1) GTEST_SKIP() << "trash-list (Debian package trash-cli) is not available";
    EXPECT_THAT(listed.err, testing::Not(testing::HasSubstr("Parse Error")));
}

TEST(FreedesktopTrash, ATrashOthersCanChangeIsNotUsed)
{
    // The problem text holds BASE in place of the Trash folder, whose path differs for each
    // fixture and is filled in just before the check.
    struct Case {
        const char* name;
        std::function<void(const TrashFixture&)> prepare; // the Trash folders exist when it runs
        std::string problem;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"the Trash is a link", [](const TrashFixture& f) {
             // The link leads to the very same folders with their modes intact, so nothing but the
             // link itself can be the reason for the refusal.
             fs::rename(f.folder.base, f.home / "shared");
             fs::create_symlink(f.home / "shared", f.folder.base);
         }, "The Trash folder BASE is a symbolic link"},
        {"anyone may write the Trash", [](const TrashFixture& f) { ::chmod(f.folder.base.c_str(), 0777); },
         "The Trash folder BASE can be changed by other users"},
        {"the group may write info/", [](const TrashFixture& f) { ::chmod(f.folder.info.c_str(), 0770); },
         "The Trash folder BASE/info can be changed by other users"},
        {"files/ belongs to another user", [](const TrashFixture& f) { (void)::chown(f.folder.files.c_str(), 65534, 65534); },
         "The Trash folder BASE/files belongs to another user", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue; // only root can give a folder away
        TrashFixture f;
        const std::string first = f.home.writeFile("Documents/first.txt", "1");
        // This first move creates the Trash folders for prepare to alter, and leaves an item for
        // the attempt to move something back out.
        const auto trashed = f.move(first);
        ASSERT_TRUE(trashed.location) << c.name;
        c.prepare(f);
        std::string problem = c.problem;
        problem.replace(problem.find("BASE"), 4, f.folder.base);

        const std::string file = f.home.writeFile("Documents/second.txt", "2");
        const auto result = f.move(file);
        EXPECT_FALSE(result.location) << c.name;
        EXPECT_EQ(result.description, problem) << c.name;
        EXPECT_TRUE(exists(file)) << c.name;
        // Moving in, asking about an item already there and moving out must all judge the same
        // folders alike.
        EXPECT_EQ(FreedesktopTrash::trustProblemOf(*trashed.location), problem) << c.name;
        EXPECT_FALSE(FreedesktopTrash::moveOutOfTrash(*trashed.location, first, identityOf(*trashed.location)).location)
            << c.name;
        EXPECT_FALSE(exists(first)) << c.name;
    }
}

TEST(FreedesktopTrash, AFailedMoveLeavesNoInfoFile)
{
    TrashFixture f;
    const std::string missing = f.home / "Documents/gone.txt";
    f.home.makeFolder("Documents");
    // The identity is arbitrary: a missing item must be reported as missing, not as a different
    // item.
    auto result = f.trash.moveToTrash(missing, Identity{1, 2}, f.now);
    EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(result.location.has_value());

    // A folder cannot go into the Trash inside itself: the rename fails after the reservation.
    const TrashFolder inner = TrashFolder::in(f.home / "Documents/share");
    const FreedesktopTrash nested(inner);
    result = nested.moveToTrash(f.home / "Documents", identityOf(f.home / "Documents"), f.now);
    EXPECT_FALSE(result.location.has_value());
    // rename reports EINVAL when a folder would become part of itself, and that error reaches the
    // caller unchanged.
    EXPECT_EQ(result.error, std::errc::invalid_argument);
    EXPECT_TRUE(namesIn(inner.info).empty());
    EXPECT_TRUE(exists(f.home / "Documents"));

    // Only an absolute path that names an item is accepted; the root has no name that could be
    // used in the Trash.
    EXPECT_EQ(f.trash.moveToTrash("relative/path", std::nullopt, f.now).error, std::errc::invalid_argument);
    EXPECT_EQ(f.trash.moveToTrash("/", std::nullopt, f.now).error, std::errc::invalid_argument);
}

} // namespace
} // namespace OrletCore::platform
