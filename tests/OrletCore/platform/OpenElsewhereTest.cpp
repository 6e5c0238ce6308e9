#include "OrletCore/platform/OpenElsewhere.hpp"

#include "tests/support/ChildProcess.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

using OrletCore::platform::isOpenElsewhere;
using OrletCore::platform::OpenElsewhere;
using OrletTest::TempDir;

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

Identity identityOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

OpenElsewhere ask(const std::string& path, const Identity& identity)
{
    return isOpenElsewhere(path, identity.device, identity.inode);
}

OpenElsewhere ask(const std::string& path)
{
    return ask(path, identityOf(path));
}

class OpenElsewhereTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ask(dir.writeFile("probe.bin", "p")) != OpenElsewhere::notOpen)
            GTEST_SKIP() << "the kernel grants no leases here";
    }

    TempDir dir;
    const std::string file = dir.writeFile("data.bin", std::string(8192, 'd'));
};

// Every way another process can keep an open of the file: the kernel counts each, and a process
// that opens the file and closes it again leaves none.
TEST_F(OpenElsewhereTest, EveryOpenInAnotherProcessCounts)
{
    const std::string path = file;
    const struct {
        const char* what;
        std::function<void()> setup; // in the child
        OpenElsewhere answer;
    } cases[] = {
        {"nothing", [] {}, OpenElsewhere::notOpen},
        {"opened and closed again", [&] { ::close(::open(path.c_str(), O_RDONLY)); }, OpenElsewhere::notOpen},
        {"held for reading", [&] { ::open(path.c_str(), O_RDONLY); }, OpenElsewhere::open},
        {"held for writing", [&] { ::open(path.c_str(), O_WRONLY); }, OpenElsewhere::open},
        {"mapped, its descriptor closed",
         [&] {
             const int fd = ::open(path.c_str(), O_RDONLY);
             ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
             ::close(fd);
         },
         OpenElsewhere::open},
        {"sent to another process and not yet received, the sender's closed",
         [&] {
             if (!OrletTest::sendToNoOne(::open(path.c_str(), O_RDONLY))) ::_exit(1);
         },
         OpenElsewhere::open},
    };
    for (const auto& c : cases) {
        const OrletTest::Child child(c.setup);
        EXPECT_EQ(ask(file), c.answer) << c.what;
    }
}

// A program running from the file keeps it open for as long as it runs.
TEST_F(OpenElsewhereTest, AProgramRunningFromTheFileCounts)
{
    const std::string program = dir / "sleeper";
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    EXPECT_EQ(ask(program), OpenElsewhere::notOpen);
    OrletTest::BackgroundProgram running({program, "1000"});
    const std::string exe = "/proc/" + std::to_string(running.pid()) + "/exe";
    for (int i = 0; i < 5000 && std::filesystem::read_symlink(exe).string() != program; ++i) ::usleep(1000);
    EXPECT_EQ(ask(program), OpenElsewhere::open);
}

// Where the kernel cannot tell another program's open from this one's, or from nothing, or where
// asking would wait or could disturb this process, there is no answer.
TEST_F(OpenElsewhereTest, NoAnswerWhereTheAnswerWouldMislead)
{
    const std::string link = dir / "link.bin", folder = dir.makeFolder("folder");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const Identity identity = identityOf(file);
    const std::string other = dir.writeFile("other.bin", "o");

    EXPECT_EQ(ask(link, identity), OpenElsewhere::noAnswer) << "a symbolic link at the path";
    EXPECT_EQ(ask(other, identity), OpenElsewhere::noAnswer) << "another file at the path";
    EXPECT_EQ(ask(folder), OpenElsewhere::noAnswer) << "a folder";
    EXPECT_EQ(ask(dir / "missing.bin", identity), OpenElsewhere::noAnswer) << "nothing at the path";
    {
        const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(ask(file), OpenElsewhere::noAnswer) << "held by this process";
        ::close(held);
    }
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        void* mapped = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        EXPECT_EQ(ask(file), OpenElsewhere::noAnswer) << "mapped by this process";
        ::munmap(mapped, 4096);
    }
    {
        struct sigaction handled{}, before{};
        handled.sa_handler = [](int) {};
        ::sigaction(SIGURG, &handled, &before);
        EXPECT_EQ(ask(file), OpenElsewhere::noAnswer) << "the lease's signal handled here";
        ::sigaction(SIGURG, &before, nullptr);
    }
    EXPECT_EQ(ask(file), OpenElsewhere::notOpen);
}

// The state of the lease that the process `pid` holds as the kernel's table of locks lists it:
// "ACTIVE", "BREAKING" once an open has told it to give the lease up; "" when it holds none.
std::string leaseStateOf(pid_t pid)
{
    std::istringstream locks(OrletTest::readFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, state, type, holder;
        fields >> number >> kind >> state >> type >> holder;
        if (kind == "LEASE" && holder == std::to_string(pid)) return state;
    }
    return "";
}

// Where another program holds a lease on the file, asking answers at once instead of waiting for
// that lease to be broken, and leaves it whole: right after the ask the kernel still lists it as
// active, where an open would have set it breaking.
TEST_F(OpenElsewhereTest, AnotherProgramsLeaseIsNeitherWaitedForNorBroken)
{
    const std::string path = file;
    const OrletTest::Child holder([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) ::_exit(1);
    });
    ASSERT_EQ(leaseStateOf(holder.pid()), "ACTIVE");
    EXPECT_EQ(ask(file), OpenElsewhere::noAnswer);
    EXPECT_EQ(leaseStateOf(holder.pid()), "ACTIVE") << "the holder's lease was broken";
}

// A lease counts only the opens of the file's own inode. An overlay's programs hold its layers'
// files, and a FUSE file system's daemon opens the files it shows, so a holder of the file in the
// layer's or the source's own folder leaves the file that the lease is asked on without an open:
// a grant there is no answer. A holder through the overlay or FUSE itself is refused, as anywhere.
TEST(OpenElsewhere, OnlyFileSystemsThatKeepOpensOnTheFilesOwnInodeAnswer)
{
    const struct {
        const char* what;
        std::int64_t type;
        bool answers;
    } cases[] = {
        {"ext4", 0xEF53, true},          {"xfs", 0x58465342, true},     {"btrfs", 0x9123683E, true},
        {"tmpfs", 0x01021994, true},     {"f2fs", 0xF2F52010, true},    {"overlay", 0x794C7630, false},
        {"FUSE", 0x65735546, false},     {"NFS", 0x6969, false},        {"SMB", 0xFE534D42, false},
        {"ecryptfs", 0xF15F, false},     {"unknown", 0x12345678, false}, {"none", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(OrletCore::platform::keepsOpensOnTheFile(c.type), c.answers) << c.what;
}

TEST(OpenElsewhere, AFuseFileHeldThroughItsSourceGetsNoAnswer)
{
    const TempDir dir;
    const std::string source = dir.makeFolder("source"), shown = dir.makeFolder("shown");
    const std::string held = dir.writeFile("source/held.bin", "h");
    const OrletTest::FuseMirror mirror(source, shown);
    if (!mirror.mounted()) GTEST_SKIP() << "no FUSE file system can be mounted here";
    const OrletTest::Child holder([&] { ::open(held.c_str(), O_RDONLY); });
    EXPECT_EQ(ask(shown + "/held.bin"), OpenElsewhere::noAnswer);
    const std::string throughFuse = shown + "/held.bin";
    const OrletTest::Child another([&] { ::open(throughFuse.c_str(), O_RDONLY); });
    EXPECT_EQ(ask(throughFuse), OpenElsewhere::open) << "a refusal proves an open anywhere";
}

// 0 when a file of an overlay, held in the upper folder, gets no answer, and one held through the
// overlay is open: a refusal proves an open anywhere.
int anOverlayFileHeldThroughItsLayer()
{
    if (!OrletTest::enterPrivateMounts()) return OrletTest::failedInChild("no private mounts");
    const TempDir dir;
    const std::string merged = dir.makeFolder("merged"), upper = dir.makeFolder("upper");
    if (!OrletTest::mountOverlay(dir.makeFolder("lower"), upper, dir.makeFolder("work"), merged))
        return OrletTest::failedInChild("cannot mount an overlay");
    const std::string file = merged + "/held.bin";
    if (std::FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
    const std::string inUpper = upper + "/held.bin";
    const OrletTest::Child holder([&] { ::open(inUpper.c_str(), O_RDONLY); });
    const OpenElsewhere answer = ask(file);
    if (answer != OpenElsewhere::noAnswer) return OrletTest::failedInChild("answered " + std::to_string(static_cast<int>(answer)));
    const OrletTest::Child throughTheOverlay([&] { ::open(file.c_str(), O_RDONLY); });
    return ask(file) == OpenElsewhere::open ? 0 : OrletTest::failedInChild("held through the overlay: not open");
}

TEST(OpenElsewhere, AnOverlayFileHeldThroughItsLayerGetsNoAnswer)
{
    if (::geteuid() != 0 || !OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "overlays need root and mounts of their own here";
    EXPECT_EXIT(::_exit(anOverlayFileHeldThroughItsLayer()), ::testing::ExitedWithCode(0), "");
}

// Without CAP_LEASE a lease is granted only on one's own files: asked by another user, a file of
// root's gets no answer.
TEST_F(OpenElsewhereTest, AnotherUsersFileGetsNoAnswerWithoutTheRightToLeaseIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to be made";
    ::chmod(file.c_str(), 0644);
    ::chmod(dir.path().c_str(), 0755);
    const Identity identity = identityOf(file);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(ask(file, identity) == OpenElsewhere::noAnswer ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A program that opens the file while the lease is held breaks it, which signals this process:
// asked thousands of times beside one that opens and closes the file nonstop, this process goes
// on, and each answer is one of the two the file can have.
TEST_F(OpenElsewhereTest, ALeaseBrokenWhileHeldLeavesThisProcessAlone)
{
    const OrletTest::BusyOpener opener(file);
    int answered = 0;
    for (int i = 0; i < 10000; ++i) {
        const OpenElsewhere answer = ask(file);
        answered += answer == OpenElsewhere::open || answer == OpenElsewhere::notOpen;
    }
    EXPECT_EQ(answered, 10000);
}

} // namespace
