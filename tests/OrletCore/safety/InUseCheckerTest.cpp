/*
 * Exercises the rules that decide which processes keep a file or folder in use, against a process
 * table laid out as files in a temporary folder. A test adds processes to that table, gives them
 * descriptors, arguments, working folders or maps, then runs a check through a reader of the table
 * and compares the named users and the count of unchecked processes. The items themselves are real
 * files, so identities come from the disk. Snapshots of mapped and of open files are tested both
 * as something taken from the table and as hand-built values; the last tests need no table and
 * cover wording and JSON.
 */
#include "OrletCore/safety/InUseChecker.hpp"

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/safety/DescriptorFolder.hpp"
#include "tests/support/FakeProcTree.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace OrletCore;
using namespace std::chrono_literals;
using OrletTest::FakeProcTree;
using OrletTest::mapsLine;
using OrletTest::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Ref = ProcessReader::VnodeRef;

const PathCanonicalizer noFirmlinks("");

// A path that cannot be identified fails the test but lets it go on with a default identity: the
// fatal ASSERT macros return without a value, so they cannot be used in a function that returns
// one.
FileIdentity identityOf(const std::string& path)
{
    const auto identity = FileIdentity::of(path);
    EXPECT_TRUE(identity.has_value()) << path;
    return identity.value_or(FileIdentity{});
}

// A small disk and a process table around it.
class InUseCheckerTest : public ::testing::Test {
protected:
    // Must stay the first member: the process table and the paths below are built from it, and
    // members are initialised in the order they are declared. They are destroyed in reverse, so
    // the folder also outlives the table.
    TempDir dir;
    FakeProcTree proc{dir};
    const std::string target = dir.writeFile("items/target.txt", "t");
    // Just a name until SetUp links it to the target. From then on both names have one device and
    // inode, so identityOf gives the same value for either.
    const std::string hardLink = dir / "items/also-target.txt";
    const std::string other = dir.writeFile("items/other.txt", "o");
    const std::string folder = dir.makeFolder("items/folder");
    const std::string deep = dir.writeFile("items/folder/deep/x.txt", "x");
    // The folder's name is the start of this one's, so a check that compares plain text without
    // looking for a slash would wrongly place this file inside the folder.
    const std::string sibling = dir.writeFile("items/folderx/y.txt", "y");
    // The checks leave out the process that runs them, which here is the test itself. Tests add an
    // entry under this number to prove that it is skipped.
    const std::int32_t self = ::getpid();

    // A fatal failure here keeps the test body from running, so no test goes on without the second
    // name.
    void SetUp() override { ASSERT_EQ(::link(target.c_str(), hardLink.c_str()), 0); }

    // The identity is read from the disk on each call, so a test may add processes between two
    // checks. With the default snapshot, which has no processes, users can come from the live
    // table alone.
    InUseReport checkFile(const std::string& path, const MappedFilesSnapshot& mapped = MappedFilesSnapshot::empty())
    {
        return InUseChecker::check(path, identityOf(path), false, mapped, noFirmlinks, proc.reader());
    }
    InUseReport checkFolder(const std::string& path, const MappedFilesSnapshot& mapped = MappedFilesSnapshot::empty())
    {
        return InUseChecker::check(path, identityOf(path), true, mapped, noFirmlinks, proc.reader());
    }
};

// Processes are added as 30, 10, 20, 40 but reported by rising number. 30 holds the file under its
// other name and still counts, as identity decides; 20 holds another file and appears just in the
// second check.
TEST_F(InUseCheckerTest, FileIsFoundByIdentityUnderAnyNameInProcessOrder)
{
    proc.addProcess(30, "thirty");
    proc.openFile(30, 3, hardLink);
    proc.addProcess(10, "ten");
    proc.openFile(10, 3, other);
    proc.openFile(10, 4, target);
    proc.addProcess(20, "twenty");
    proc.openFile(20, 3, other);
    proc.addProcess(40);
    proc.openFile(40, 3, target);
    // Takes away where the name is read from. The process must still be reported, with a name made
    // from its number: "pid 40".
    std::filesystem::remove(proc.processFolder(40) + "/status");
    proc.addProcess(self, "me");
    proc.openFile(self, 3, target);

    const InUseReport report = checkFile(target);
    EXPECT_EQ(report, (InUseReport{{{10, "ten"}, {30, "thirty"}, {40, "pid 40"}}, 0}));
    EXPECT_TRUE(report.isInUse());
    EXPECT_THAT(checkFile(other).users, ElementsAre(ProcessUse{10, "ten"}, ProcessUse{20, "twenty"}));
}

// Two different matches are at work: 11 holds a file two levels down, found because its path lies
// below the folder, while 12 holds the folder itself, which is no path below it and is found by
// identity.
TEST_F(InUseCheckerTest, FolderIsFoundByFilesInsideItAndByItsOwnIdentity)
{
    proc.addProcess(11, "deep");
    proc.openFile(11, 3, deep);
    proc.addProcess(12, "itself");
    proc.openFile(12, 3, folder);
    proc.addProcess(13, "outside");
    proc.openFile(13, 3, other);
    proc.addProcess(14, "sibling"); // its path only shares a text prefix
    proc.openFile(14, 3, sibling);

    EXPECT_THAT(checkFolder(folder).users, ElementsAre(ProcessUse{11, "deep"}, ProcessUse{12, "itself"}));
}

TEST_F(InUseCheckerTest, PathsCountForFoldersOnlyAndInTheirVisibleForm)
{
    const PathCanonicalizer firmlinks("/Users\tUsers\n");
    // Differs from the {2, 2} given to the check below, so identity cannot match and the path
    // alone decides each case. No process is added either, so a user can come from the snapshot
    // only.
    const FileIdentity unrelated{1, 1};
    const auto snapshotWith = [&](std::string path) {
        return MappedFilesSnapshot{std::chrono::system_clock::now(), {{{7, "mapper"}, {Ref{std::move(path), unrelated}}}}};
    };
    // The second case has a mapped path that lies below the item's own path, yet it does not count
    // since the item is no directory. In the fourth, the mapped path matches once the prefix
    // /System/Volumes/Data is dropped, which the table above allows for Users.
    const struct {
        const char* what;
        std::string item;
        bool isDirectory;
        std::string mappedPath;
        bool inUse;
    } cases[] = {
        {"a file inside a folder", folder, true, folder + "/deep/x.txt", true},
        {"the same path for a plain file", target, false, target + "/x", false},
        {"a relative path", folder, true, "deep/x.txt", false},
        {"the data-volume form", "/Users/ann/proj", true, "/System/Volumes/Data/Users/ann/proj/a.c", true},
        {"a text prefix only", "/Users/ann/proj", true, "/Users/ann/projector/a.c", false},
    };
    for (const auto& c : cases) {
        const InUseReport report = InUseChecker::check(c.item, {2, 2}, c.isDirectory, snapshotWith(c.mappedPath),
                                                       firmlinks, proc.reader());
        EXPECT_EQ(report.isInUse(), c.inUse) << c.what;
    }
}

// A descriptor found open on the item proves a use, whatever else of the process could not be
// read; a process without one whose descriptors could not all be read is unchecked.
TEST_F(InUseCheckerTest, UnreadableProcessesAreCountedAndNotExaminedButFoundThroughTheSnapshot)
{
    proc.addProcess(3, "hidden");
    proc.hideDescriptors(3);
    proc.setWorkingFolder(3, folder);
    proc.setArguments(3, target + std::string(1, '\0'));
    proc.addProcess(4, "half");
    proc.openFile(4, 3, target);
    proc.unreadableDescriptor(4, 4);
    proc.addProcess(5, "free");
    proc.openFile(5, 3, other);
    proc.addProcess(6, "half free");
    proc.openFile(6, 3, other);
    proc.unreadableDescriptor(6, 4);
    proc.setArguments(6, target + std::string(1, '\0'));

    // The two unchecked are 3 and 6. Both name the file in their arguments, but that does not make
    // them users while descriptors of theirs could not be read. For the folder, 4 joins them: what
    // it holds lies elsewhere, so its unreadable descriptor now matters.
    EXPECT_EQ(checkFile(target), (InUseReport{{{4, "half"}}, 2}));
    EXPECT_EQ(checkFolder(folder), (InUseReport{{}, 3})) << "the file it holds is not in the folder";

    const MappedFilesSnapshot mapped{std::chrono::system_clock::now(),
                                     {{{3, "hidden then"}, {Ref{target, identityOf(target)}}}}};
    // The snapshot's user comes after the live one in spite of its lower number. Being named does
    // not lower the count: process 3 is still one of the two that could not be examined.
    EXPECT_EQ(checkFile(target, mapped), (InUseReport{{{4, "half"}, {3, "hidden then"}}, 2}));
}

// What a check finds of each process, and how many listings of its descriptor folder that took:
// a descriptor open on the item proves a use however the rest of them read; a process whose
// descriptors cannot all be read is unchecked, at once where a read was refused or cut short, and
// after being read again, alone, as often as it may be where its descriptors kept changing (here
// a descriptor that has vanished whenever it is read), unless it names the file. Where the kernel
// finds the file open nowhere else, no descriptor is read; where it finds it open, one whose
// descriptors keep changing is not read again, and not named.
TEST_F(InUseCheckerTest, AProcessIsFreeUsingOrUncheckedAndReadAgainOnlyWhileItsDescriptorsChange)
{
    using Verdict = InUseChecker::Verdict;
    using Kernel = platform::OpenElsewhere;
    const std::string vanished = dir / "items/closed.txt"; // a descriptor's file that is never there
    enum class Also {
        nothing,
        anUnreadableDescriptor,
        refusesItsDescriptors,
        namesTheFile,
        refusesItsDescriptorsAndNamesTheFile,
        hasEnded,
        runsNoProgram,
    };
    // The largest number of listings a process may cost: the first reading gives up after
    // maxListings, and each of the maxRereads readings after it adds one.
    const std::uint64_t readAgainToTheEnd = DescriptorFolder::maxListings + InUseChecker::maxRereads;
    // Rows differ in one condition at a time, so compare neighbours. With {target, vanished} the
    // file was found, so the reading stops at maxListings; with {other, vanished} nothing was
    // found and the rereads follow. Naming the file spares no rereads, as that row also runs to
    // the end. Where the kernel answers notOpen, arguments still count and refused descriptors
    // still leave the process unchecked, both with 0 listings.
    const struct {
        const char* what;
        std::vector<std::string> holds; // on descriptors 3, 4, ...
        Also also;
        Kernel kernel;
        Verdict::Kind kind;
        std::uint64_t listings;
    } cases[] = {
        {"holds another file", {other}, Also::nothing, Kernel::noAnswer, Verdict::free, 1},
        {"holds the file", {other, target}, Also::nothing, Kernel::noAnswer, Verdict::uses, 1},
        {"names the file in its arguments", {other}, Also::namesTheFile, Kernel::noAnswer, Verdict::uses, 1},
        {"holds the file beside a descriptor that cannot be read", {target}, Also::anUnreadableDescriptor,
         Kernel::noAnswer, Verdict::uses, 1},
        {"its descriptors are refused", {}, Also::refusesItsDescriptors, Kernel::noAnswer, Verdict::unchecked, 0},
        {"its descriptors are refused, and it names the file", {}, Also::refusesItsDescriptorsAndNamesTheFile,
         Kernel::noAnswer, Verdict::unchecked, 0},
        {"a descriptor cannot be read", {other}, Also::anUnreadableDescriptor, Kernel::noAnswer, Verdict::unchecked, 1},
        {"has ended", {}, Also::hasEnded, Kernel::noAnswer, Verdict::free, 0},
        {"runs no program, as a kernel thread", {target}, Also::runsNoProgram, Kernel::noAnswer, Verdict::free, 0},
        {"its descriptors keep changing, one of them on the file", {target, vanished}, Also::nothing, Kernel::noAnswer,
         Verdict::uses, DescriptorFolder::maxListings},
        {"its descriptors keep changing", {other, vanished}, Also::nothing, Kernel::noAnswer, Verdict::unchecked,
         readAgainToTheEnd},
        {"its descriptors keep changing, and it names the file", {vanished}, Also::namesTheFile, Kernel::noAnswer,
         Verdict::uses, readAgainToTheEnd},
        {"the kernel finds the file open nowhere else; its descriptors keep changing", {other, vanished}, Also::nothing,
         Kernel::notOpen, Verdict::free, 0},
        {"the kernel finds the file open nowhere else; it names the file", {other}, Also::namesTheFile, Kernel::notOpen,
         Verdict::uses, 0},
        {"the kernel finds the file open nowhere else; its descriptors are refused", {}, Also::refusesItsDescriptors,
         Kernel::notOpen, Verdict::unchecked, 0},
        {"the kernel finds the file open; it holds it", {other, target}, Also::nothing, Kernel::open, Verdict::uses, 1},
        {"the kernel finds the file open; its descriptors keep changing", {other, vanished}, Also::nothing, Kernel::open,
         Verdict::unchecked, DescriptorFolder::maxListings},
        {"the kernel finds the file open; its descriptors are refused", {}, Also::refusesItsDescriptors, Kernel::open,
         Verdict::unchecked, 0},
    };
    // Raised before each use, so the first case gets 301. Earlier processes stay in the table, and
    // a new number keeps their descriptors and arguments out of the next case.
    std::int32_t pid = 300;
    for (const auto& c : cases) {
        // Relative to the temporary folder, and hides the fixture's member of the same name inside
        // this loop.
        const std::string folder = "proc/" + std::to_string(++pid);
        if (c.also == Also::hasEnded) {
            dir.makeSymlink(folder, dir / "ended");
        } else {
            proc.addProcess(pid, "p");
            for (std::size_t i = 0; i < c.holds.size(); ++i) proc.openFile(pid, 3 + static_cast<int>(i), c.holds[i]);
        }
        // The first number after the held files: with two held on 3 and 4 this is 5. An unreadable
        // descriptor put there adds to the files held and replaces none.
        const int next = 3 + static_cast<int>(c.holds.size());
        if (c.also == Also::anUnreadableDescriptor) proc.unreadableDescriptor(pid, next);
        const bool refuses = c.also == Also::refusesItsDescriptors || c.also == Also::refusesItsDescriptorsAndNamesTheFile;
        if (refuses) proc.hideDescriptors(pid);
        if (c.also == Also::namesTheFile || c.also == Also::refusesItsDescriptorsAndNamesTheFile)
            proc.setArguments(pid, target + std::string(1, '\0'));
        // An empty folder for the process's one thread is all that sets this case apart from an
        // ordinary process of the table. The row holds the target, yet must come out free without
        // one listing.
        if (c.also == Also::runsNoProgram) dir.makeFolder(folder + "/task/" + std::to_string(pid));

        // One reader serves both the verdict and the count of listings read from it below. A
        // second call of proc.reader() there would give a reader that had read nothing.
        const ProcessReader reader = proc.reader();
        const Verdict verdict =
            InUseChecker::verdictOf(pid, target, identityOf(target), false, noFirmlinks, reader, c.kernel);
        EXPECT_EQ(verdict.kind, c.kind) << c.what;
        // A user is named, and no other process: not even one left unchecked where the kernel
        // finds the file open.
        const ProcessUse expected = c.kind == Verdict::uses ? ProcessUse{pid, "p"} : ProcessUse{};
        EXPECT_EQ(verdict.use, expected) << c.what;
        EXPECT_EQ(reader.descriptorReads().listings, c.listings) << c.what;
    }
}

// A process that ended between the listing and the reading holds nothing: it is neither a user nor
// unchecked. One that is there and cannot be read stays unchecked.
TEST_F(InUseCheckerTest, AProcessThatEndedBeforeItWasReadHoldsNothing)
{
    dir.makeSymlink("proc/6", dir / "ended"); // listed, and gone when its folder is opened
    proc.addProcess(7, "hidden");
    proc.hideDescriptors(7);
    proc.addProcess(8, "holder");
    proc.openFile(8, 3, target);

    // The ended process 6 adds nothing to either report, so the 1 is process 7 in both. Process 8
    // is a user of the file, and free for the folder, since all of its descriptors could be read.
    EXPECT_EQ(checkFile(target), (InUseReport{{{8, "holder"}}, 1}));
    EXPECT_EQ(checkFolder(folder), (InUseReport{{}, 1}));
}

// A thread may keep a descriptor table of its own and hold there what the process's own folder
// does not show. Where the kernel cannot compare two threads' tables, as for this table, every
// thread's own folder is read; a thread whose table cannot be read leaves its process unchecked,
// and one whose table is gone (it ended) holds nothing.
TEST_F(InUseCheckerTest, TheDescriptorTablesOfEveryThreadAreRead)
{
    const auto addThread = [&](std::int32_t pid, std::int32_t thread) {
        return dir.makeFolder("proc/" + std::to_string(pid) + "/task/" + std::to_string(thread));
    };
    proc.addProcess(5, "own-table");
    proc.openFile(5, 3, other);
    for (const std::int32_t thread : {5, 6, 7}) dir.makeFolder(addThread(5, thread) + "/fd");
    // The target is put in the third thread's table alone. The process's own folder shows the
    // other file, and the tables of threads 5 and 6 are empty, so a reading that stopped early
    // would miss it.
    dir.makeSymlink("proc/5/task/7/fd/4", target);
    proc.addProcess(8, "hidden-table");
    for (const std::int32_t thread : {8, 9}) dir.makeFolder(addThread(8, thread) + "/fd");
    // The link leads through a plain file as if that were a folder. Following it fails because a
    // part of the path is no folder, which differs from a file that is missing, so the descriptor
    // counts as unreadable and not as closed.
    dir.makeSymlink("proc/8/task/9/fd/4", proc.processFolder(8) + "/status/not-a-folder");
    proc.addProcess(10, "thread-ended");
    dir.makeFolder(addThread(10, 10) + "/fd");
    addThread(10, 11); // its table went with it

    // In all three checks the 1 is process 8, whatever is looked for. Process 10 is in none of the
    // counts, although one of its threads has no table.
    EXPECT_EQ(checkFile(target), (InUseReport{{{5, "own-table"}}, 1}));
    EXPECT_EQ(checkFolder(dir / "items"), (InUseReport{{{5, "own-table"}}, 1}));
    EXPECT_EQ(checkFile(deep), (InUseReport{{}, 1}));
    EXPECT_THAT(proc.reader().openFiles(5).value(), ElementsAre(Ref{other, identityOf(other)}, Ref{target, identityOf(target)}));
    EXPECT_FALSE(proc.reader().openFiles(8).has_value());
    EXPECT_THAT(proc.reader().openFiles(10).value(), IsEmpty());
}

// Process 5 is in both sources and is reported once, under its live name. Process 3 is known from
// the snapshot alone, so it keeps the name recorded there and follows 5 despite its lower number.
// Its second mapping matches through the identity of the hard link; 8 maps another file and is
// left out.
TEST_F(InUseCheckerTest, SnapshotAddsProcessesNotFoundLiveOnceAndAfterTheLiveOnes)
{
    proc.addProcess(5, "live-name");
    proc.openFile(5, 3, target);
    proc.addProcess(3, "mapper");
    proc.addProcess(8, "bystander");
    const MappedFilesSnapshot mapped{std::chrono::system_clock::now(),
                                     {{{8, "bystander"}, {Ref{other, identityOf(other)}}},
                                      {{5, "old-name"}, {Ref{target, identityOf(target)}}},
                                      {{3, "mapper then"}, {Ref{other, identityOf(other)}, Ref{hardLink, identityOf(target)}}}}};

    EXPECT_THAT(checkFile(target, mapped).users, ElementsAre(ProcessUse{5, "live-name"}, ProcessUse{3, "mapper then"}));
}

// One process per way of use, with 9 as the counterpart for each: its program is in the folder
// whose name merely begins alike, its working folder lies above the item and not inside it, and
// its arguments hold no path.
TEST_F(InUseCheckerTest, ProcessesAreFoundByExecutableWorkingFolderAndArguments)
{
    proc.addProcess(6, "runs-from");
    proc.setExecutable(6, folder + "/deep/tool");
    proc.addProcess(7, "works-in");
    proc.setWorkingFolder(7, folder + "/deep");
    proc.addProcess(8, "names-it");
    // The length is given because the text holds zero bytes: built from the pointer alone, the
    // string would end before the first one, and the separator between the arguments would be
    // lost.
    proc.setArguments(8, std::string("vim\0", 4) + target + std::string(1, '\0'));
    proc.addProcess(9, "unrelated");
    proc.setExecutable(9, dir / "items/folderx/tool");
    proc.setWorkingFolder(9, dir.path());
    proc.setArguments(9, std::string("sh\0-c\0true\0", 11));

    EXPECT_THAT(checkFolder(folder).users, ElementsAre(ProcessUse{6, "runs-from"}, ProcessUse{7, "works-in"}));
    EXPECT_THAT(checkFile(target).users, ElementsAre(ProcessUse{8, "names-it"}));
}

// A process without a program (a kernel thread, one that is ending) holds nothing and names
// nothing, so it is neither examined nor counted unchecked; a process whose first thread ended
// is examined through its other threads.
TEST_F(InUseCheckerTest, AProcessThatRunsNoProgramIsNotExamined)
{
    proc.addProcess(2, "kthreadd");
    dir.makeFolder("proc/2/task/2");
    proc.openFile(2, 3, target);
    proc.unreadableDescriptor(2, 4);
    proc.setArguments(2, target + std::string(1, '\0'));
    proc.addProcess(5, "leader");
    // The first thread keeps an empty table and no program. The second has both the program and
    // the open file, so the process is found only if the check goes on to its other threads.
    dir.makeFolder("proc/5/task/5/fd");
    dir.makeFolder("proc/5/task/6/fd");
    dir.makeSymlink("proc/5/task/6/exe", "/usr/bin/tool");
    dir.makeSymlink("proc/5/task/6/fd/3", target);

    // Process 2 would be a user by its open file and its arguments, or unchecked by its unreadable
    // descriptor. That neither report shows it proves that it was passed over before any of these
    // were looked at.
    EXPECT_EQ(checkFile(target), (InUseReport{{{5, "leader"}}, 0}));
    EXPECT_EQ(checkFolder(dir / "items"), (InUseReport{{{5, "leader"}}, 0}));
}

// For a plain file the check resolves only the paths that lead to the file's own identity; it
// finds exactly the processes that the rule for paths finds.
TEST_F(InUseCheckerTest, AFileNamedInArgumentsIsFoundWhereverThePathLeadsAndNowhereElse)
{
    const std::string linkToFile = dir.makeSymlink("links/to-target", target);
    const std::string linkToItems = dir.makeSymlink("links/to-items", dir / "items");
    // A real descriptor of the test process. Following /proc/self/fd from here does lead to the
    // target, but in another process's arguments that path means a descriptor of its own, so the
    // case expects no use.
    const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The hard link gives false although it has the target's identity: an argument counts by the
    // path it leads to, while an open file counts by identity. Links, dot-dot and doubled slashes
    // give true, as they resolve to the target's own path.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string workingFolder;
        bool uses;
    } cases[] = {
        {"the path itself", {"cat", target}, "", true},
        {"a link to it", {"cat", linkToFile}, "", true},
        {"through a linked folder", {"cat", linkToItems + "/target.txt"}, "", true},
        {"with dot-dot", {"cat", dir / "items/folder/../target.txt"}, "", true},
        {"with doubled slashes, a dot and a slash at the end", {"cat", dir.path() + "//items/./target.txt/"}, "", true},
        {"with a dot at the end of a folder", {"cat", dir / "items/." + "/target.txt"}, "", true},
        {"relative to the working folder", {"cat", "items/target.txt"}, dir.path(), true},
        {"relative through a link", {"cat", "links/to-target"}, dir.path(), true},
        {"a hard link of it", {"cat", hardLink}, "", false},
        {"another file", {"cat", other}, "", false},
        {"a folder above it", {"ls", dir / "items"}, "", false},
        {"the caller's descriptor on it", {"cat", "/proc/self/fd/" + std::to_string(held)}, "", false},
        {"a path that leads nowhere", {"cat", dir / "items/missing"}, "", false},
    };
    std::int32_t pid = 200;
    for (const auto& c : cases) {
        proc.addProcess(++pid);
        std::string area;
        // Each argument is closed by a zero byte, the last one too, as in the kernel's own list.
        // {"ls", "/a"} becomes ls, zero, /a, zero.
        for (const std::string& argument : c.arguments) area += argument + '\0';
        proc.setArguments(pid, area);
        if (!c.workingFolder.empty()) proc.setWorkingFolder(pid, c.workingFolder);
        EXPECT_EQ(InUseChecker::usesByArguments(pid, target, proc.reader()), c.uses) << c.what;
        // Runs the whole check on the same process, so the short way taken for plain files must
        // agree with the general rule tested in the line above.
        EXPECT_EQ(checkFile(target).users.size(), c.uses ? 1u : 0u) << c.what;
        // Without this, processes from earlier cases would still be found: the second case would
        // count two users instead of one.
        std::filesystem::remove_all(proc.processFolder(pid));
    }
    ::close(held);
}

// Covers the rule itself on paths that mostly need not exist on the disk, with programs, working
// folders and arguments apart from each other.
TEST_F(InUseCheckerTest, UsesByArgumentsFollowsTheRulesForPaths)
{
    const std::string linkToFolder = dir.makeSymlink("links/to-folder", folder);
    // A descriptor path names the descriptor of whichever process follows it, never the caller's.
    const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string heldByCaller = dir.makeSymlink("links/fds", "/proc/self/fd") + "/" + std::to_string(held);
    // Arguments are matched more loosely than programs: for /a/b, an argument /a/bc counts but a
    // program /a/bc does not. A relative argument is joined to the working folder if it has a
    // slash, so x/y under /a gives /a/x/y, while the bare word y is not joined. The word
    // node_modules is the exception, and anything beginning with a dash is left alone.
    const struct {
        const char* what;
        std::string executable, workingFolder;
        std::vector<std::string> arguments;
        std::string target;
        bool uses;
    } cases[] = {
        {"an executable beside the target", "/a/bc", "", {}, "/a/b", false},
        {"an executable inside", "/a/b/tool", "", {}, "/a/b", true},
        {"a working folder inside", "", "/a/b/src", {}, "/a/b", true},
        {"an argument that only begins alike", "", "", {"ls", "/a/bc"}, "/a/b", true},
        {"an argument below a name that begins alike", "", "", {"ls", "/a/bc/d"}, "/a/b", true},
        {"an option with the path", "", "", {"tool", "--root=/a/b"}, "/a/b", true},
        {"the program name itself", "", "", {"/a/b/run"}, "/a/b", true},
        {"a path with dot-dot", "", "", {"cat", "/a/q/../b/f"}, "/a/b", true},
        {"a relative path joined to the working folder", "", "/a", {"make", "x/y"}, "/a/x/y", true},
        {"a bare relative word", "", "/a", {"cat", "y"}, "/a/y", false},
        {"node_modules alone", "", "/a", {"rm", "node_modules"}, "/a/node_modules", true},
        {"an option is never joined", "", "/a", {"tool", "-x/y"}, "/a/-x/y", false},
        {"an absolute path is never joined", "", "/a", {"cat", "/x"}, "/a/x", false},
        {"nothing joins without a working folder", "", "", {"make", "x/y"}, "/a/x/y", false},
        {"a link into the target", "", "", {"cd", linkToFolder + "/deep"}, folder, true},
        {"a path elsewhere", "", "", {"cat", dir / "items/other.txt"}, folder, false},
        {"the caller's descriptor", "", "", {"cat", heldByCaller}, target, false},
        {"the caller's descriptor, directly", "", "", {"cat", "/proc/self/fd/" + std::to_string(held)}, target, false},
    };
    std::int32_t pid = 100;
    for (const auto& c : cases) {
        proc.addProcess(++pid);
        if (!c.executable.empty()) proc.setExecutable(pid, c.executable);
        if (!c.workingFolder.empty()) proc.setWorkingFolder(pid, c.workingFolder);
        std::string area;
        for (const std::string& argument : c.arguments) area += argument + '\0';
        if (!c.arguments.empty()) proc.setArguments(pid, area);
        EXPECT_EQ(InUseChecker::usesByArguments(pid, c.target, proc.reader()), c.uses) << c.what;
    }
    ::close(held);
}

TEST_F(InUseCheckerTest, MappedSnapshotKeepsProcessesThatMapFilesExceptTheCaller)
{
    // Two lines per process: a mapping without a file, with device and inode 0, which must not be
    // recorded, then the file. The device is split into major and minor because that is how a maps
    // line writes it, and the reader has to join them into the same identity again.
    const auto mapsOf = [&](const std::string& path) {
        const FileIdentity id = identityOf(path);
        return mapsLine(0x1000, 0, 0, 0, "") + mapsLine(0x2000, major(id.device), minor(id.device), id.inode, path);
    };
    proc.addProcess(4, "four");
    proc.setMaps(4, mapsOf(target));
    proc.addProcess(2, "two");
    proc.setMaps(2, mapsOf(other));
    // Gets no maps from this test, and must be left out of the snapshot without spoiling the
    // entries of the others.
    proc.addProcess(3, "unreadable");
    proc.addProcess(5, "anonymous only");
    proc.setMaps(5, mapsLine(0x1000, 0, 0, 0, ""));
    proc.addProcess(self, "me");
    proc.setMaps(self, mapsOf(target));

    const auto now = std::chrono::system_clock::now();
    const MappedFilesSnapshot snapshot = MappedFilesSnapshot::take(now, self, proc.reader());
    EXPECT_EQ(snapshot.takenAt, now);
    // Sorted by process number, though 4 was added before 2. Process 5 maps no file and the caller
    // is excluded by the number passed to take, so neither has an entry.
    EXPECT_THAT(snapshot.byProcess,
                ElementsAre(MappedFilesSnapshot::Entry{{2, "two"}, {Ref{other, identityOf(other)}}},
                            MappedFilesSnapshot::Entry{{4, "four"}, {Ref{target, identityOf(target)}}}));
}

// The limit itself is still fresh: 10s gives false and 10001ms gives true. A time before the
// snapshot, as after the clock was set back, is not stale either.
TEST(MappedFilesSnapshot, IsStaleOnlyMoreThanTenSecondsAfterItWasTaken)
{
    const auto taken = std::chrono::system_clock::now();
    const MappedFilesSnapshot snapshot{taken, {}};
    const struct {
        std::chrono::system_clock::duration later;
        bool stale;
    } cases[] = {{0s, false}, {-5s, false}, {9999ms, false}, {10s, false}, {10001ms, true}, {1h, true}};
    for (const auto& c : cases) EXPECT_EQ(snapshot.isStale(taken + c.later), c.stale) << c.later.count();

    EXPECT_FALSE(MappedFilesSnapshot::empty().isStale(taken));
    EXPECT_TRUE(MappedFilesSnapshot::empty().byProcess.empty());
    // The widest possible gap between two times. The difference does not fit in the clock's signed
    // count, so a plain subtraction would overflow; the answer must still be stale.
    const MappedFilesSnapshot ancient{std::chrono::system_clock::time_point::min(), {}};
    EXPECT_TRUE(ancient.isStale(std::chrono::system_clock::time_point::max()));
}

// Process 2 holds one file three times under two names. By identity that makes one entry with the
// process in it once; by path it makes three, in descriptor order, because a lookup by path needs
// the very name each descriptor has.
TEST_F(InUseCheckerTest, OpenFileSnapshotListsHoldersOncePerIdentityAndEveryDescriptorByPath)
{
    proc.addProcess(2, "two");
    proc.openFile(2, 3, target);
    proc.openFile(2, 4, hardLink);
    proc.openFile(2, 5, target);
    proc.openFile(2, 6, other);
    proc.addProcess(3, "hidden");
    proc.hideDescriptors(3);
    proc.addProcess(4, "four");
    proc.openFile(4, 3, target);
    proc.addProcess(self, "me");
    proc.openFile(self, 3, deep);

    const InUseChecker::OpenFiles table = InUseChecker::openFileSnapshot(self, proc.reader());
    const ProcessUse two{2, "two"}, four{4, "four"};
    // Target and hard link share a key, and the other file has the second. A third key would mean
    // that the caller's own open file had been let in.
    EXPECT_EQ(table.byIdentity.size(), 2u);
    EXPECT_THAT(table.byIdentity.at(identityOf(target)), ElementsAre(two, four));
    EXPECT_THAT(table.byIdentity.at(identityOf(other)), ElementsAre(two));
    using PathUse = InUseChecker::OpenFiles::PathUse;
    EXPECT_THAT(table.byPath, ElementsAre(PathUse{target, two}, PathUse{hardLink, two}, PathUse{target, two},
                                          PathUse{other, two}, PathUse{target, four}));
}

// With the flag set, a is found by identity and again by a path inside, yet is listed once,
// followed by b, which has two files inside. The holder of /Apps/Tool.appx/z stays out, as that
// folder's name only begins alike. An identity missing from the table, {9, 101}, leaves the paths
// to decide.
TEST(OpenFiles, PackageUsersAddHoldersOfFilesInsideAfterTheIdentityHolders)
{
    const ProcessUse a{1, "a"}, b{2, "b"}, c{3, "c"};
    const FileIdentity bundle{9, 100};
    InUseChecker::OpenFiles table;
    table.byIdentity[bundle] = {a};
    table.byPath = {{"/Apps/Tool.app/Contents/x", a},
                    {"/Apps/Tool.app/Contents/y", b},
                    {"/Apps/Tool.appx/z", c},
                    {"/Apps/Tool.app/w", b}};

    EXPECT_THAT(table.users(bundle, "/Apps/Tool.app", true), ElementsAre(a, b));
    EXPECT_THAT(table.users(bundle, "/Apps/Tool.app", false), ElementsAre(a));
    EXPECT_THAT(table.users({9, 101}, "/Apps/Tool.app", true), ElementsAre(a, b));
    EXPECT_THAT(table.users({9, 101}, "/Apps/Tool.app", false), IsEmpty());
}

TEST(InUseReport, ReasonNamesThreeUsersAndCountsTheRest)
{
    const std::vector<ProcessUse> all{{11, "Safari"}, {22, "Preview"}, {33, "mds"}, {44, "Finder"}, {55, "bash"}};
    const struct {
        std::size_t users;
        const char* reason;
    } cases[] = {
        {0, "In use by "},
        {1, "In use by Safari (pid 11)"},
        {2, "In use by Safari (pid 11), Preview (pid 22)"},
        {3, "In use by Safari (pid 11), Preview (pid 22), mds (pid 33)"},
        {4, "In use by Safari (pid 11), Preview (pid 22), mds (pid 33) and 1 more"},
        {5, "In use by Safari (pid 11), Preview (pid 22), mds (pid 33) and 2 more"},
    };
    for (const auto& c : cases) {
        // Takes the first users of the list, in order. With five, three are named and 5 - 3 gives
        // "and 2 more".
        const InUseReport report{{all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.users)}, 0};
        EXPECT_EQ(report.reason(), c.reason);
    }
}

// A file the kernel finds open, whose holder no read found: no process is named, and what could
// not be checked is said.
TEST(InUseReport, ReasonForAFileOpenElsewhereSaysWhatCouldNotBeChecked)
{
    const struct {
        std::int64_t unchecked;
        bool outsideSandbox;
        const char* reason;
    } cases[] = {
        {0, false, "Another program has it open"},
        {1, false, "Another program has it open; 1 process could not be checked"},
        {3, false, "Another program has it open; 3 processes could not be checked"},
        {0, true, "Another program has it open; processes outside this program's sandbox could not be checked"},
        {2, true,
         "Another program has it open; 2 processes, and those outside this program's sandbox, could not be checked"},
    };
    for (const auto& c : cases) {
        // The third value says that the file is open elsewhere, which alone makes the report count
        // as in use though its list of users is empty.
        const InUseReport report{{}, c.unchecked, true, c.outsideSandbox};
        EXPECT_TRUE(report.isInUse());
        EXPECT_EQ(report.reason(), c.reason);
    }
    // Where a user is found, it is named, whatever else could not be checked.
    EXPECT_EQ((InUseReport{{{11, "Safari"}}, 4, true, true}.reason()), "In use by Safari (pid 11)");
}

TEST(ProcessUse, JsonHasPidAndNameAndReadingNeedsBoth)
{
    const ProcessUse use{7, "Web Content"};
    EXPECT_EQ(use.toJson(), nlohmann::json::parse(R"({"pid":7,"name":"Web Content"})"));
    EXPECT_EQ(ProcessUse::fromJson(use.toJson()), use);
    // Order of keys and unknown keys do not matter, and a negative number is accepted: reading
    // checks the types and the range, not whether such a process could exist.
    EXPECT_EQ(ProcessUse::fromJson(nlohmann::json::parse(R"({"name":"x","pid":-3,"extra":1})")), (ProcessUse{-3, "x"}));
    // Each text breaks one condition: a key missing, a number given as text, a fraction, a null
    // name, or an array in place of an object. 2147483648 is one more than a signed 32-bit number
    // can hold, so it must be refused and not wrapped to a negative one.
    for (const char* bad : {R"({"pid":7})", R"({"name":"x"})", R"({"pid":"7","name":"x"})", R"({"pid":7.5,"name":"x"})",
                            R"({"pid":2147483648,"name":"x"})", R"({"pid":7,"name":null})", R"([7,"x"])"})
        EXPECT_FALSE(ProcessUse::fromJson(nlohmann::json::parse(bad)).has_value()) << bad;
}

} // namespace
