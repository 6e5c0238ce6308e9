/*
 * Runs ProcessReader against a made-up process table in a temporary folder, so that the answers do
 * not depend on what the machine is running. A test first writes the entries of its processes
 * (descriptors, maps, links, status), then asks a reader made over that folder. Questions go
 * either to the reader by process number or to a process got from open(), which can still be asked
 * after its folder is gone. Throughout, an answer without a value means that the entry could not
 * be read, while an empty list is a successful read that found nothing; the tests keep the two
 * apart.
 */
#include "OrletCore/safety/ProcessReader.hpp"

#include "OrletCore/paths/FileIdentity.hpp"
#include "tests/support/FakeProcTree.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace {

using namespace OrletCore;
using OrletTest::FakeProcTree;
using OrletTest::mapsLine;
using OrletTest::TempDir;
using ::testing::ElementsAre;
using Ref = ProcessReader::VnodeRef;

// Gives the identity the expectations compare with. A failed read is recorded with EXPECT, as
// ASSERT cannot be used in a function that returns a value; the test then goes on with a default
// identity.
FileIdentity identityOf(const std::string& path)
{
    const auto identity = FileIdentity::of(path);
    EXPECT_TRUE(identity.has_value()) << path;
    return identity.value_or(FileIdentity{});
}

TEST(ProcessReader, ListsProcessesInAscendingOrderWithoutTheKernelOrStrayEntries)
{
    TempDir dir;
    FakeProcTree proc(dir);
    // Out of order on purpose: sorted as numbers the valid names give 1, 7, 42, as text they would
    // give 1, 42, 7. "007" would repeat process 7, and 2147483648 is one more than a signed 32-bit
    // number can hold.
    for (const char* name : {"42", "7", "1", "0", "007", "12x", "2147483648"}) dir.makeFolder(std::string("proc/") + name);
    dir.writeFile("proc/uptime", "1.0 2.0\n");
    // A link to a process folder is no process of its own, so 42 must appear once.
    dir.makeSymlink("proc/self", "42");

    EXPECT_THAT(proc.reader().allPIDs(), ElementsAre(1, 7, 42));
    // A table that cannot be listed gives an empty list here, not an error.
    EXPECT_TRUE(ProcessReader(dir / "missing").allPIDs().empty());
}

TEST(ProcessReader, OpenFilesGivesOneEntryPerDescriptorOnAFileInDescriptorOrder)
{
    TempDir dir;
    FakeProcTree proc(dir);
    const std::string file = dir.writeFile("items/a.txt", "a");
    const std::string folder = dir.makeFolder("items/folder");
    proc.addProcess(5);
    // Descriptors 0 to 2 lead to no path in the file system. They are left out without making the
    // list unreadable, unlike a descriptor whose file has gone.
    proc.openFile(5, 0, "socket:[4242]");
    proc.openFile(5, 1, "pipe:[17]");
    proc.openFile(5, 2, "anon_inode:[eventfd]");
    proc.openFile(5, 4, file);
    proc.openFile(5, 10, folder);
    // Added last but expected before descriptor 4, and before 10, which would come first if the
    // numbers were sorted as text. The second descriptor on the same file keeps an entry of its
    // own.
    proc.openFile(5, 3, file);

    const auto files = proc.reader().openFiles(5);
    ASSERT_TRUE(files.has_value());
    EXPECT_THAT(*files, ElementsAre(Ref{file, identityOf(file)}, Ref{file, identityOf(file)},
                                    Ref{folder, identityOf(folder)}));
    // The descriptors on one file, which the check of a plain file reads: the list narrowed to it.
    EXPECT_THAT(proc.reader().open(5)->openFilesOn(identityOf(file)).value(),
                ElementsAre(Ref{file, identityOf(file)}, Ref{file, identityOf(file)}));
    EXPECT_THAT(proc.reader().open(5)->openFilesOn(identityOf(folder)).value(), ElementsAre(Ref{folder, identityOf(folder)}));
}

// One descriptor that cannot be read voids the whole list, even where descriptor 3 was read well:
// a shortened list would look like a complete one. A process with no descriptors still gets a
// readable, empty list.
TEST(ProcessReader, OpenFilesIsUnreadableWhenTheListOrAnyDescriptorCannotBeRead)
{
    TempDir dir;
    FakeProcTree proc(dir);
    const std::string file = dir.writeFile("a.txt");
    proc.addProcess(2); // no descriptors at all
    proc.addProcess(3);
    proc.hideDescriptors(3);
    proc.addProcess(4);
    proc.openFile(4, 3, file);
    proc.unreadableDescriptor(4, 5);
    proc.addProcess(6);
    proc.openFile(6, 3, file);
    proc.openFile(6, 8, proc.processFolder(6) + "/fd/8"); // a link that leads to itself
    proc.addProcess(7);
    proc.openFile(7, 3, file);
    proc.openFile(7, 5, dir / "closed-meanwhile"); // listed every time, gone every time it is read

    const ProcessReader reader = proc.reader();
    ASSERT_TRUE(reader.openFiles(2).has_value());
    EXPECT_TRUE(reader.openFiles(2)->empty());
    EXPECT_FALSE(reader.openFiles(3).has_value());
    EXPECT_FALSE(reader.openFiles(4).has_value());
    EXPECT_FALSE(reader.openFiles(6).has_value());
    EXPECT_FALSE(reader.openFiles(7).has_value());
    EXPECT_FALSE(reader.openFiles(99).has_value()); // ended
    EXPECT_TRUE(reader.bsdInfo(3).has_value()) << "each operation answers by its own reads";
    // For 99, open itself fails, which makes the left side false, as openFiles is. For 2, nothing
    // is open on the file, yet both sides are true, since an empty list counts as read.
    for (const std::int32_t pid : {2, 3, 4, 6, 7, 99}) {
        const auto process = reader.open(pid);
        EXPECT_EQ(process && process->openFilesOn(identityOf(file)).has_value(), reader.openFiles(pid).has_value())
            << "pid " << pid << ": the descriptors on one file are readable exactly when all are";
    }
}

// A process that ended after its folder was opened is told from one that cannot be read.
TEST(ProcessReader, HasEndedOnlyOnceTheProcessFolderIsGone)
{
    TempDir dir;
    FakeProcTree proc(dir);
    proc.addProcess(3);
    proc.hideDescriptors(3);
    proc.addProcess(4);
    const ProcessReader reader = proc.reader();
    // Both processes are opened while their folders exist. The removal below then plays the end of
    // process 4, and only a process opened before it can be asked whether it has ended.
    const auto hidden = reader.open(3);
    const auto ending = reader.open(4);
    ASSERT_TRUE(hidden && ending);
    OrletTest::removeTree(proc.processFolder(4));

    EXPECT_FALSE(hidden->openFiles().has_value());
    EXPECT_FALSE(hidden->hasEnded());
    EXPECT_FALSE(ending->openFiles().has_value());
    EXPECT_TRUE(ending->hasEnded());
    // Opening the ended process anew fails with an error that says there is no such process, not
    // merely that it could not be read.
    EXPECT_TRUE(ProcessReader::isNoSuchProcess(reader.open(4).error()));
}

// A process that runs no program, as the kernel shows it: no executable at all (not one that
// cannot be read) and a single thread; or, when its executable cannot be read, the kernel's mark
// of its own threads.
TEST(ProcessReader, RunsNoProgramOnlyWithoutAnExecutableAndWithOneThreadOrWithTheKernelsMark)
{
    TempDir dir;
    FakeProcTree proc(dir);
    // Adds a process with one folder under "task" for each thread; without that folder the threads
    // cannot be counted.
    const auto withThreads = [&](std::int32_t pid, std::initializer_list<std::int32_t> threads) {
        proc.addProcess(pid);
        for (const std::int32_t thread : threads) dir.makeFolder("proc/" + std::to_string(pid) + "/task/" + std::to_string(thread));
    };
    withThreads(2, {2}); // a kernel thread
    withThreads(3, {3});
    proc.setExecutable(3, "/usr/bin/true");
    withThreads(4, {4, 5}); // its first thread ended, another runs on
    withThreads(6, {6});
    // A plain file in place of the link makes reading the link fail in another way than a missing
    // entry does, so it must not pass for a process without an executable.
    proc.write(6, "exe", "not a link"); // an executable that cannot be read
    proc.addProcess(7);                 // its threads cannot be counted
    withThreads(8, {8});
    proc.write(8, "exe", "not a link"); // a kernel thread, for one who may not read its executable
    proc.write(8, "stat", "8 (kworker/0:1) I 2 0 0 0 -1 69238880 0 0 0 0 0 0\n");

    const ProcessReader reader = proc.reader();
    EXPECT_TRUE(reader.open(2)->runsNoProgram());
    EXPECT_TRUE(reader.open(8)->runsNoProgram());
    // One reason each: 3 has an executable, 4 has two threads, 6 has an unreadable executable and
    // no mark of the kernel's, and 7 has no thread count.
    for (const std::int32_t pid : {3, 4, 6, 7}) EXPECT_FALSE(reader.open(pid)->runsNoProgram()) << "pid " << pid;
    EXPECT_FALSE(reader.open(99).hasValue()) << "no such process";
}

// The kernel's mark of its own threads, read from the process's stat line.
TEST(ProcessReader, IsKernelThreadReadsTheKernelsMarkInTheStatLine)
{
    TempDir dir;
    FakeProcTree proc(dir);
    proc.addProcess(2);
    // The mark is the bit 0x200000 in the flags, the ninth field. 2129984 is 0x208040 and has it;
    // 4194560, in the line of process 3 below, is 0x400100 and does not.
    proc.write(2, "stat", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0\n");
    proc.addProcess(3);
    proc.write(3, "stat", "3 (bash) S 1 3 3 34816 3 4194560 2000 0 0 0 0 0\n");
    proc.addProcess(7); // no stat line at all

    const ProcessReader reader = proc.reader();
    EXPECT_TRUE(reader.open(2)->isKernelThread());
    EXPECT_FALSE(reader.open(3)->isKernelThread());
    EXPECT_FALSE(reader.open(7)->isKernelThread());
}

// A file takes the place of its first mapping, so the library, mapped at 0x2000 and 0x5000, comes
// first and once. Its identity is the one read from its path when the inode there equals the
// listed one, even if the devices differ; otherwise the listed device and inode stand. Regions
// without an absolute path are left out.
TEST(ProcessReader, MappedFilesListsEachFileOnceInAddressOrderWithTheIdentityLstatGives)
{
    TempDir dir;
    FakeProcTree proc(dir);
    const std::string library = dir.writeFile("lib/libone.so");
    const std::string second = dir.writeFile("lib/libtwo.so");
    const std::string newline = dir.writeFile("lib/new\nline.so");
    const std::string replaced = dir.writeFile("lib/replaced.so");
    const FileIdentity libraryId = identityOf(library);
    const FileIdentity replacedId = identityOf(replaced);
    // The listing writes a line feed in a path as a backslash and 012, since a real one would end
    // the line. The expected entry has the real path back.
    const std::string escaped = dir / "lib/new\\012line.so";

    // The listing gives the file system's own device (as btrfs and overlays do) for the library,
    // and an inode that no longer matches for the replaced file.
    std::string listing;
    listing += mapsLine(0x1000, 0, 0, 0, "");
    listing += mapsLine(0x2000, 0xfd, 0x1, libraryId.inode, library);
    listing += mapsLine(0x3000, 0, 0, 0, "[heap]");
    listing += mapsLine(0x4000, major(identityOf(second).device), minor(identityOf(second).device),
                        identityOf(second).inode, second);
    listing += mapsLine(0x5000, 0xfd, 0x1, libraryId.inode, library);
    listing += mapsLine(0x6000, 0x103, 0x5, replacedId.inode + 1000, replaced);
    // No file is found at this path, so the listed 8:2 and 77 stay, and the kernel's " (deleted)"
    // stays in the path.
    listing += mapsLine(0x7000, 0x8, 0x2, 77, dir / "lib/gone.so (deleted)");
    listing += mapsLine(0x8000, 0xfd, 0x1, identityOf(newline).inode, escaped);
    listing += mapsLine(0x9000, 0, 0, 0, "[vdso]");
    listing.pop_back(); // the last line may end without a line feed
    proc.addProcess(8);
    proc.setMaps(8, listing);

    const auto files = proc.reader().mappedFiles(8);
    ASSERT_TRUE(files.has_value());
    EXPECT_THAT(*files, ElementsAre(Ref{library, libraryId}, Ref{second, identityOf(second)},
                                    Ref{replaced, {makedev(0x103, 0x5), replacedId.inode + 1000}},
                                    Ref{dir / "lib/gone.so (deleted)", {makedev(0x8, 0x2), 77}},
                                    Ref{newline, identityOf(newline)}));
}

TEST(ProcessReader, MappedFilesKeepsTwoFilesThatTheListingGivesOneIdentity)
{
    // btrfs lists every subvolume under the file system's one device, and each subvolume numbers
    // its own inodes, so two different files can share the listing's device and inode.
    TempDir dir;
    FakeProcTree proc(dir);
    const std::string first = dir.writeFile("root/lib/libone.so");
    const std::string second = dir.writeFile("home/app/libtwo.so");
    const std::uint64_t inode = identityOf(first).inode;
    proc.addProcess(8);
    // The third line repeats the first in path and identity and adds nothing. The second differs
    // by path alone and must survive, or a mapped file would be missed.
    proc.setMaps(8, mapsLine(0x1000, 0xfd, 0x1, inode, first) + mapsLine(0x2000, 0xfd, 0x1, inode, second) +
                        mapsLine(0x3000, 0xfd, 0x1, inode, first));

    const auto files = proc.reader().mappedFiles(8);
    ASSERT_TRUE(files.has_value());
    // The listed inode is that of the first file, which therefore gets the identity read from its
    // path. The second file has another inode on disk, so it keeps the listed device and inode.
    EXPECT_THAT(*files, ElementsAre(Ref{first, identityOf(first)}, Ref{second, {makedev(0xfd, 0x1), inode}}));
}

TEST(ProcessReader, MappedFilesAnswersForMissingEmptyAndEndlessListings)
{
    TempDir dir;
    FakeProcTree proc(dir);
    const std::string library = dir.writeFile("libz.so");
    proc.addProcess(2);
    proc.addProcess(3);
    proc.setMaps(3, "");
    proc.addProcess(4);
    std::string endless;
    // Anonymous regions name no file but still count towards the limit. They use it up exactly, so
    // the library's region after them is the first one not read.
    for (std::size_t i = 0; i < ProcessReader::maxRegions; ++i) endless += mapsLine(0x1000 * (i + 1), 0, 0, 0, "");
    endless += mapsLine(0x1000 * (ProcessReader::maxRegions + 1), 8, 1, identityOf(library).inode, library);
    proc.setMaps(4, endless);

    const ProcessReader reader = proc.reader();
    EXPECT_FALSE(reader.mappedFiles(2).has_value());
    ASSERT_TRUE(reader.mappedFiles(3).has_value());
    EXPECT_TRUE(reader.mappedFiles(3)->empty());
    ASSERT_TRUE(reader.mappedFiles(4).has_value());
    EXPECT_TRUE(reader.mappedFiles(4)->empty()) << "the walk stops after the region limit";
}

TEST(ProcessReader, BasicInfoReadsParentEffectiveUserAndName)
{
    TempDir dir;
    FakeProcTree proc(dir);
    proc.addProcess(9, "Web Content", 4, 501);
    proc.addProcess(10, "ok");
    // The byte 0xff is not valid UTF-8; it comes back as the replacement character U+FFFD, the
    // bytes EF BF BD, and the closing line feed is dropped.
    proc.write(10, "comm", "bad\xff name\n");
    proc.addProcess(11);
    // The parent can be read here, but without the user there is no partial answer.
    proc.write(11, "status", "Name:\tx\nPPid:\t1\n");
    proc.addProcess(12);
    std::filesystem::remove(proc.processFolder(12) + "/comm");

    const ProcessReader reader = proc.reader();
    EXPECT_EQ(reader.bsdInfo(9), (ProcessReader::BSDInfo{4, 501, "Web Content"}));
    EXPECT_EQ(reader.bsdInfo(10)->name, "bad\xEF\xBF\xBD name");
    EXPECT_FALSE(reader.bsdInfo(11).has_value()) << "no user line";
    EXPECT_FALSE(reader.bsdInfo(12).has_value()) << "no command name";
    EXPECT_FALSE(reader.bsdInfo(13).has_value()) << "no such process";
}

// Unlike the command name, link targets keep bytes that are not valid UTF-8, and " (deleted)" is
// not cut off: a changed byte would name another path.
TEST(ProcessReader, ExecutableAndWorkingFolderAreTheLinksAsTheKernelReportsThem)
{
    TempDir dir;
    FakeProcTree proc(dir);
    proc.addProcess(3);
    proc.setExecutable(3, "/opt/t\xffol/bin/tool (deleted)");
    proc.setWorkingFolder(3, "/home/ann/caf\xe9");
    proc.addProcess(4);

    const ProcessReader reader = proc.reader();
    EXPECT_EQ(reader.executablePath(3), "/opt/t\xffol/bin/tool (deleted)");
    EXPECT_EQ(reader.currentDirectory(3), "/home/ann/caf\xe9");
    EXPECT_FALSE(reader.executablePath(4).has_value());
    EXPECT_FALSE(reader.currentDirectory(4).has_value());
}

TEST(ProcessReader, ArgumentsComeFromTheArgumentArea)
{
    TempDir dir;
    FakeProcTree proc(dir);
    proc.addProcess(3);
    // The length is given because the text holds NULs, at the first of which a plain literal would
    // end: 5 + 10 + 10 = 25 bytes, each argument counted with its NUL.
    proc.setArguments(3, std::string("node\0server.js\0--port=80\0", 25));
    proc.addProcess(4);
    proc.setArguments(4, ""); // a kernel thread
    proc.addProcess(5);

    const ProcessReader reader = proc.reader();
    EXPECT_EQ(reader.arguments(3), (std::vector<std::string>{"node", "server.js", "--port=80"}));
    // An empty area is an answer, no arguments; a missing one, as for process 5, is none.
    EXPECT_EQ(reader.arguments(4), std::vector<std::string>{});
    EXPECT_FALSE(reader.arguments(5).has_value());
}

} // namespace
