// The in-use check against the real process table, with child processes that the test starts.

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/OpenElsewhere.hpp"
#include "OrletCore/platform/PinnedProcess.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/safety/DescriptorFolder.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"
#include "tests/support/ChildProcess.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace OrletCore;
using OrletTest::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;
using Ref = ProcessReader::VnodeRef;

constexpr const char* holderName = OrletTest::Child::holderName;
using OrletTest::Child;

class LiveProcesses : public ::testing::Test {
protected:
    TempDir dir;
    const std::string folder = dir.makeFolder("project");
    const std::string target = dir.writeFile("project/data.bin", std::string(8192, 'd'));
    const FileIdentity identity = FileIdentity::of(target).value();
    const FileIdentity folderIdentity = FileIdentity::of(folder).value();

    // The live table read without asking the kernel whether the file is open, so that the reads
    // alone decide.
    const ProcessReader tableOnly{platform::processTableRoot, ProcessReader::Kernel::notAsked};

    InUseReport checkTarget(const MappedFilesSnapshot& mapped = MappedFilesSnapshot::empty(),
                            const ProcessReader& reader = ProcessReader::live()) const
    {
        return InUseChecker::check(target, identity, false, mapped, PathCanonicalizer::shared(), reader);
    }
};

TEST_F(LiveProcesses, AProcessWithTheFileOpenIsFound)
{
    const std::string path = target;
    const Child child([&] { ::open(path.c_str(), O_RDONLY); });

    EXPECT_THAT(ProcessReader::live().openFiles(child.pid()).value(), Contains(Ref{target, identity}));
    EXPECT_THAT(checkTarget().users, ElementsAre(child.use()));
    EXPECT_THAT(InUseChecker::openFileSnapshot(::getpid()).users(identity, target, false), ElementsAre(child.use()));
}

TEST_F(LiveProcesses, AProcessHoldingAHardLinkIsFound)
{
    const std::string link = dir / "elsewhere.bin";
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    const Child child([&] { ::open(link.c_str(), O_RDONLY); });

    EXPECT_THAT(checkTarget().users, ElementsAre(child.use()));
}

TEST_F(LiveProcesses, AProcessThatOnlyMapsTheFileIsFoundThroughTheSnapshot)
{
    const std::string path = target;
    const Child child([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
    });

    EXPECT_THAT(ProcessReader::live().mappedFiles(child.pid()).value(), Contains(Ref{target, identity}));
    EXPECT_THAT(checkTarget(MappedFilesSnapshot::empty(), tableOnly).users, IsEmpty()) << "no descriptor holds it";
    const auto snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
    EXPECT_THAT(checkTarget(snapshot, tableOnly).users, ElementsAre(child.use()));
    EXPECT_THAT(checkTarget(snapshot).users, ElementsAre(child.use()));
    EXPECT_TRUE(checkTarget().isInUse()) << "the kernel counts the mapping";
}

// The session's snapshot of mappings is older than the kernel's answer: a file that a process
// mapped when the snapshot was taken stays in use after the kernel finds it open nowhere, which
// can only keep a file, never move a held one.
TEST_F(LiveProcesses, AMappingInTheSnapshotKeepsAFileTheKernelFindsFreeNow)
{
    if (platform::isOpenElsewhere(target, identity.device, identity.inode) != platform::OpenElsewhere::notOpen)
        GTEST_SKIP() << "the kernel grants no leases here";
    const std::string path = target;
    auto mapper = std::make_unique<Child>([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
    });
    const ProcessUse use = mapper->use();
    const auto snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
    mapper.reset();
    EXPECT_EQ(platform::isOpenElsewhere(target, identity.device, identity.inode), platform::OpenElsewhere::notOpen);
    EXPECT_THAT(checkTarget(snapshot).users, ElementsAre(use));
    EXPECT_FALSE(checkTarget().isInUse());
}

TEST_F(LiveProcesses, AProcessWorkingInTheFolderIsFound)
{
    const std::string path = folder;
    const Child child([&] {
        if (::chdir(path.c_str()) != 0) ::_exit(1);
    });

    const InUseReport report =
        InUseChecker::check(folder, folderIdentity, true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
    EXPECT_THAT(report.users, ElementsAre(child.use()));
}

TEST_F(LiveProcesses, AProcessNamingTheFileInItsArgumentsIsFound)
{
    const OrletTest::BackgroundProgram child({"/bin/sh", "-c", "read line", "sh", target});

    EXPECT_THAT(checkTarget().users, ElementsAre(Field(&ProcessUse::pid, child.pid())));

    // Read in more than one piece, the whole area is read.
    const OrletTest::BackgroundProgram afterLongArguments(
        {"/bin/sh", "-c", "read line", "sh", std::string(20000, 'a'), std::string(20000, 'b'), target});
    EXPECT_THAT(checkTarget().users, Contains(Field(&ProcessUse::pid, afterLongArguments.pid())));
}

// Every way of holding an item that the check finds, against the real process table: the file's
// own check finds its holders, live or through the mapped-files snapshot, and the check of the
// folder around it finds whatever lies inside it. As root, also the processes of another user.
TEST_F(LiveProcesses, EveryKindOfHolderIsFound)
{
    const std::string file = target, inside = dir.writeFile("project/src/deep.c", "int deep;");
    const std::string insideFolder = folder + "/src";
    const auto mapAndClose = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
    };
    const auto becomeNobody = [] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    };
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::function<void()> setup; // run in the child
        bool checksTheFolder;        // else the file
        bool onlyMapped;             // found through the snapshot alone
        bool needsRoot;
    } cases[] = {
        {"the file held open", [&] { ::open(file.c_str(), O_RDONLY); }, false, false, false},
        {"the file mapped, its descriptor closed", [&] { mapAndClose(file); }, false, true, false},
        {"a file inside the folder held open", [&] { ::open(inside.c_str(), O_RDONLY); }, true, false, false},
        {"a file inside the folder mapped", [&] { mapAndClose(inside); }, true, true, false},
        {"a working folder inside the folder", [&] { if (::chdir(insideFolder.c_str()) != 0) ::_exit(1); }, true, false,
         false},
        {"the file held open by another user", [&] { ::open(file.c_str(), O_RDONLY); becomeNobody(); }, false, false,
         true},
        {"the file mapped by another user", [&] { mapAndClose(file); becomeNobody(); }, false, true, true},
        {"another user working inside the folder",
         [&] {
             if (::chdir(insideFolder.c_str()) != 0) ::_exit(1);
             becomeNobody();
         },
         true, false, true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root) continue;
        const Child child(c.setup);
        const auto check = [&](const MappedFilesSnapshot& mapped, const ProcessReader& reader) {
            return c.checksTheFolder
                       ? InUseChecker::check(folder, folderIdentity, true, mapped, PathCanonicalizer::shared(), reader)
                       : checkTarget(mapped, reader);
        };
        const MappedFilesSnapshot snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
        for (const ProcessReader* reader : {&ProcessReader::live(), &tableOnly})
            EXPECT_THAT(check(snapshot, *reader).users, ElementsAre(child.use())) << c.what;
        if (c.onlyMapped) {
            EXPECT_THAT(check(MappedFilesSnapshot::empty(), tableOnly).users, IsEmpty()) << c.what << ": no descriptor holds it";
            // The kernel counts a mapping as an open of the file; folders are read alone.
            EXPECT_EQ(check(MappedFilesSnapshot::empty(), ProcessReader::live()).isInUse(), !c.checksTheFolder) << c.what;
        }
    }
    if (!root) GTEST_SKIP() << "the processes of another user need root to be made";
}

// Moves a descriptor to higher and higher numbers (a dup, then a close of the old number), so a
// process's descriptor list keeps changing while the file stays open; `hopping` is cleared once
// it reached the top of the descriptor table, where it stays.
struct Hopper {
    int fd = -1;
    int top = 0;
    std::atomic<bool>* hopping = nullptr;
};

void* hopUpward(void* argument)
{
    const Hopper& h = *static_cast<const Hopper*>(argument);
    int fd = h.fd;
    while (fd < h.top) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
        while (std::chrono::steady_clock::now() < until) {}
        const int next = ::fcntl(fd, F_DUPFD, fd + 1);
        if (next < 0) break;
        ::close(fd);
        fd = next;
    }
    h.hopping->store(false);
    return nullptr;
}

TEST_F(LiveProcesses, AFileWhoseDescriptorNumberKeepsChangingIsFoundOrLeavesTheProcessUnchecked)
{
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    void* shared = ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* hopping = new (shared) std::atomic<bool>(true);
    static Hopper hopper; // read by the child's thread after the fork
    hopper = {-1, static_cast<int>(std::min<rlim_t>(files.rlim_cur, 4096)) - 1, hopping};
    const std::string path = target;
    const Child child([&] {
        hopper.fd = ::open(path.c_str(), O_RDONLY);
        // Grow the descriptor table to its size now: growing it later, with two threads, is slow.
        ::close(::dup2(hopper.fd, hopper.top));
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, &hopUpward, &hopper) != 0) ::_exit(1);
    });

    int checks = 0, passedForFree = 0;
    while (hopping->load()) {
        const auto files = ProcessReader::live().openFiles(child.pid());
        if (files && std::none_of(files->begin(), files->end(), [&](const Ref& r) { return r.identity == identity; }))
            ++passedForFree;
        ++checks;
    }
    EXPECT_EQ(passedForFree, 0) << "of " << checks << " checks";
    EXPECT_THAT(checkTarget().users, ElementsAre(child.use())) << "it rests at the top now";
    ::munmap(shared, sizeof(std::atomic<bool>));
}

// Moves a descriptor to another number again and again, each time a dup to the new number and a
// close of the old one, so the file stays open all along under one number or two.
struct Mover {
    int fd = -1;
    int (*next)(int fd, unsigned& seed) = nullptr;
};

void* keepMoving(void* argument)
{
    Mover& m = *static_cast<Mover*>(argument);
    unsigned seed = 12345;
    for (;;) {
        const int to = m.next(m.fd, seed);
        if (to == m.fd || ::fcntl(to, F_GETFD) != -1) continue; // what else the child has open stays
        if (::dup2(m.fd, to) < 0) ::_exit(1);
        ::close(m.fd);
        m.fd = to;
    }
    return nullptr;
}

TEST_F(LiveProcesses, AFileWhoseDescriptorKeepsMovingIsNeverCalledFree)
{
    struct stat fdFolder{};
    ASSERT_EQ(::stat("/proc/self/fd", &fdFolder), 0);
    const bool kernelCounts = fdFolder.st_size > 0; // the open descriptors, since Linux 6.2
    const struct {
        const char* name;
        int (*next)(int fd, unsigned& seed);
        bool needsTheCount; // a listing can miss it under every number without one vanishing
    } movers[] = {
        {"upward, back to the start at 600", [](int fd, unsigned&) { return fd >= 600 ? 10 : fd + 1; }, false},
        {"between two numbers", [](int fd, unsigned&) { return fd == 100 ? 101 : 100; }, true},
        {"to any number below 510", [](int, unsigned& seed) {
             seed = seed * 1103515245u + 12345u;
             return 10 + static_cast<int>((seed >> 8) % 500);
         }, true},
    };
    std::string notTried;
    for (const auto& mover : movers) {
        if (mover.needsTheCount && !kernelCounts) {
            notTried += std::string(" \"") + mover.name + "\"";
            continue;
        }
        static Mover moving; // read by the child's thread after the fork
        moving = {-1, mover.next};
        const std::string path = target;
        const Child child([&] {
            moving.fd = ::open(path.c_str(), O_RDONLY);
            pthread_t thread;
            if (::pthread_create(&thread, nullptr, &keepMoving, &moving) != 0) ::_exit(1);
        });

        int found = 0, unchecked = 0, passedForFree = 0;
        for (int i = 0; i < 1000; ++i) {
            const auto files = ProcessReader::live().openFiles(child.pid());
            if (!files) ++unchecked;
            else if (std::any_of(files->begin(), files->end(), [&](const Ref& r) { return r.identity == identity; }))
                ++found;
            else
                ++passedForFree;
        }
        EXPECT_EQ(passedForFree, 0) << mover.name << ": found " << found << ", unchecked " << unchecked;
    }
    if (!notTried.empty()) GTEST_SKIP() << "this kernel does not count a process's open descriptors:" << notTried;
}

// Opens the FIFO the argument names for reading: the open waits until a writer comes.
void* openFifo(void* path)
{
    ::open(static_cast<const char*>(path), O_RDONLY);
    return nullptr;
}

// How many descriptors the process has open as the kernel counts them, and how many its
// descriptor folder lists.
std::pair<long, long> countedAndListed(std::int32_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    struct stat status{};
    if (::stat(folder.c_str(), &status) != 0) return {-1, -1};
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return {-1, -1};
    long listed = 0;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.') ++listed;
    ::closedir(listing);
    return {static_cast<long>(status.st_size), listed};
}

// A process blocked opening a FIFO has the descriptor it is opening counted but not listed, for
// as long as no writer comes: its folder never lists completely. Every read of it lists it twice
// and reads its descriptors once, and finds the files it holds; once the open is done it is read
// in one listing.
TEST_F(LiveProcesses, AProcessBlockedOpeningAFifoIsReadInTwoListingsAndOnePass)
{
    struct stat fdFolder{};
    ASSERT_EQ(::stat("/proc/self/fd", &fdFolder), 0);
    if (fdFolder.st_size == 0) GTEST_SKIP() << "this kernel does not count a process's open descriptors";
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // The child starts with the descriptors the test has open, among them the process descriptors
    // by which a reader of the live table knows the kernel threads it met, and opens its own in
    // the room left.
    const long inherited = countedAndListed(::getpid()).second;
    ASSERT_GE(inherited, 0);
    const int held = static_cast<int>(std::min<rlim_t>(files.rlim_cur - static_cast<rlim_t>(inherited) - 32, 1000));
    static std::string fifo; // read by the child's thread after the fork
    fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string path = target;
    const Child child([&] {
        for (int i = 0; i < held; ++i) ::open(path.c_str(), O_RDONLY);
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, &openFifo, fifo.data()) != 0) ::_exit(1);
    });
    for (int i = 0; i < 10000 && countedAndListed(child.pid()).first <= countedAndListed(child.pid()).second; ++i)
        ::usleep(1000);
    const auto [counted, listed] = countedAndListed(child.pid());
    ASSERT_GT(counted, listed) << "the child is not waiting in its open";
    ASSERT_GE(listed, held);

    const ProcessReader reader("/proc");
    const auto readsOf = [&](const std::function<void()>& read) {
        const ProcessReader::DescriptorReads before = reader.descriptorReads();
        read();
        const ProcessReader::DescriptorReads after = reader.descriptorReads();
        return ProcessReader::DescriptorReads{after.listings - before.listings, after.descriptors - before.descriptors};
    };
    const auto process = reader.open(child.pid());
    ASSERT_TRUE(process);
    for (const int read : {1, 2, 3}) {
        SCOPED_TRACE(read);
        std::optional<std::vector<Ref>> files;
        const auto reads = readsOf([&] { files = read == 2 ? process->openFiles() : process->openFilesOn(identity); });
        ASSERT_TRUE(files);
        EXPECT_EQ(std::count(files->begin(), files->end(), Ref{target, identity}), held);
        EXPECT_EQ(reads.listings, 2u);
        EXPECT_EQ(reads.descriptors, static_cast<std::uint64_t>(listed));
    }
    const auto check = [&] {
        return InUseChecker::check(target, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared(),
                                   reader);
    };
    EXPECT_THAT(check().users, Contains(child.use()));

    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    for (int i = 0; i < 10000 && countedAndListed(child.pid()).first > countedAndListed(child.pid()).second; ++i)
        ::usleep(1000);
    std::optional<std::vector<Ref>> opened;
    const auto reads = readsOf([&] { opened = process->openFilesOn(identity); });
    ASSERT_TRUE(opened) << "the child's descriptors are read once its open is done";
    EXPECT_EQ(opened->size(), static_cast<std::size_t>(held));
    EXPECT_EQ(reads.listings, 1u);
    EXPECT_THAT(check().users, Contains(child.use()));
    ::close(writer);
}

// Whether this kernel counts a process's open descriptors (as the size of its descriptor folder,
// since Linux 6.2), which is how a descriptor that a call is still opening shows.
bool kernelCountsDescriptors()
{
    struct stat fdFolder{};
    return ::stat("/proc/self/fd", &fdFolder) == 0 && fdFolder.st_size > 0;
}

// Where a holder waits with the file open: in a call that takes its descriptor before it
// returns, so that the kernel counts one descriptor more than the folder lists all the while.
enum class Wait { inAccept, inOpenOfAFifo };

// A forked child that opens the file and waits in an accept on a socket of its own, or in the open
// of a FIFO for reading, on its only thread or on a second one; killed when the object goes.
class WaitingHolder {
public:
    WaitingHolder(const std::string& file, const std::string& fifo, Wait wait, bool onSecondThread)
    {
        static std::string waitOn; // read by the child after the fork
        waitOn = fifo;
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, holderName);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::open(file.c_str(), O_RDONLY) < 0) ::_exit(1);
            static int listener = -1;
            if (wait == Wait::inAccept) {
                // A socket in the abstract namespace, named after the child, which no one connects to.
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                                 "orlet-waiting-holder-%d", static_cast<int>(::getpid()));
                listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (listener < 0 ||
                    ::bind(listener, reinterpret_cast<const sockaddr*>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0 ||
                    ::listen(listener, 1) != 0)
                    ::_exit(1);
            }
            const auto waitThere = [](void* accepting) -> void* {
                if (accepting != nullptr) ::accept(listener, nullptr, nullptr);
                else ::open(waitOn.c_str(), O_RDONLY);
                ::_exit(0);
            };
            void* accepting = wait == Wait::inAccept ? &listener : nullptr;
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            if (!onSecondThread) waitThere(accepting);
            pthread_t thread;
            if (::pthread_create(&thread, nullptr, waitThere, accepting) != 0) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!started) throw std::runtime_error("the child did not start");
        for (int i = 0; i < 10000 && !waiting(); ++i) ::usleep(1000);
    }

    ~WaitingHolder()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    WaitingHolder(const WaitingHolder&) = delete;
    WaitingHolder& operator=(const WaitingHolder&) = delete;

    std::int32_t pid() const { return pid_; }
    ProcessUse use() const { return {pid_, holderName}; }
    // The kernel counts more descriptors than the child's folder lists: its call waits.
    bool waiting() const
    {
        const auto [counted, listed] = countedAndListed(pid_);
        return counted > listed;
    }

private:
    pid_t pid_ = -1;
};

// A process that shares the test's own descriptor table (made with CLONE_FILES) and waits in the
// open of a FIFO: the open keeps the table one descriptor short of the count, and every listing
// of the process's descriptor folder by the test opens a descriptor in that very table, so that no
// two listings of it are alike. It holds nothing that the test does not.
class TableSharingWaiter {
public:
    explicit TableSharingWaiter(const std::string& fifo)
    {
        static std::string waitOn; // read by the child
        waitOn = fifo;
        const auto counted = [] {
            struct stat folder{};
            return ::stat("/proc/self/fd", &folder) == 0 ? folder.st_size : -1;
        };
        const auto before = counted();
        constexpr std::size_t stackBytes = 64 * 1024;
        stack_ = std::make_unique<char[]>(stackBytes);
        pid_ = ::clone(
            [](void*) -> int {
                ::prctl(PR_SET_NAME, "orlet-control");
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::open(waitOn.c_str(), O_RDONLY);
                ::_exit(0);
            },
            stack_.get() + stackBytes, CLONE_FILES | SIGCHLD, nullptr);
        if (pid_ < 0) throw std::runtime_error("clone");
        // The open takes its descriptor in the shared table before it waits.
        for (int i = 0; i < 10000 && counted() <= before; ++i) ::usleep(1000);
        if (counted() <= before) throw std::runtime_error("the control does not wait in its open");
    }

    ~TableSharingWaiter()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    TableSharingWaiter(const TableSharingWaiter&) = delete;
    TableSharingWaiter& operator=(const TableSharingWaiter&) = delete;

    std::int32_t pid() const { return pid_; }

private:
    std::unique_ptr<char[]> stack_;
    pid_t pid_ = -1;
};

// A holder that waits with the file open in a call that takes a descriptor (every server that
// waits in a blocking accept is one) lists one descriptor fewer than it has open for as long as
// it waits. Its listings alike say the missing one holds no file yet: it is read, found at every
// check, and a session leaves the file where it is. Beside it, a process whose listings differ
// every time while it waits so stays unchecked.
TEST(WaitingHolders, AHolderWaitingInACallThatTakesADescriptorIsFoundAtEveryCheck)
{
    if (!kernelCountsDescriptors()) GTEST_SKIP() << "this kernel does not count a process's open descriptors";
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    const std::string file = f.file("held.bin", std::string(4096, 'h'));
    const FileIdentity identity = FileIdentity::of(file).value();
    const std::string fifo = f.home / "fifo", controlFifo = f.home / "control-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(controlFifo.c_str(), 0600), 0);
    const TableSharingWaiter control(controlFifo);
    const ProcessReader& reader = ProcessReader::live();
    const struct {
        const char* what;
        Wait wait;
        bool onSecondThread;
    } cases[] = {
        {"in an accept on its only thread", Wait::inAccept, false},
        {"in an accept on a second thread", Wait::inAccept, true},
        {"in the open of a FIFO", Wait::inOpenOfAFifo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WaitingHolder holder(file, fifo, c.wait, c.onSecondThread);
        ASSERT_TRUE(holder.waiting()) << "the holder does not wait";
        int inUse = 0, controlUnchecked = 0;
        constexpr int checks = 20;
        for (int i = 0; i < checks; ++i) {
            const InUseReport report = InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(),
                                                           PathCanonicalizer::shared());
            inUse += report.users == std::vector<ProcessUse>{holder.use()};
            const auto process = reader.open(control.pid());
            ASSERT_TRUE(process);
            controlUnchecked += !process->readOpenFilesOn(identity).whole;
        }
        EXPECT_EQ(inUse, checks);
        EXPECT_EQ(controlUnchecked, checks);
        const DeletionReport report = live.run({f.item(file)}, "SESSION-1", {}, [] { return false; });
        EXPECT_TRUE(report.moved.empty());
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_EQ(report.skipped[0].reason, (InUseReport{{holder.use()}, 0}.reason()));
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(holder.waiting()) << "the holder waited all along";
    }
}

// A holder whose only descriptor on the file keeps moving to another number is never read whole:
// its listings differ every time. Read again, alone, it is found at nearly every check by the
// table's reads alone, and a session leaves its file in place. Beside it, a process that moves its
// descriptor on another file alike holds nothing of it: it is never named, and its reads again
// cost no more than they may.
TEST(MovingHolders, AHolderWhoseDescriptorKeepsMovingIsFoundAndKeepsItsFile)
{
    if (!kernelCountsDescriptors()) GTEST_SKIP() << "this kernel does not count a process's open descriptors";
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    const std::string file = f.file("held.bin", std::string(4096, 'h')), other = f.file("other.bin", "o");
    const FileIdentity identity = FileIdentity::of(file).value();
    using From = OrletTest::MovingHolder::From;
    const struct {
        const char* what;
        From from;
    } cases[] = {
        {"from 3", From::three},
        {"from between 100 and 150", From::between100And150},
        {"from either", From::either},
    };
    // A listing of the control shows the standard three, and its descriptor under the few numbers
    // it moves to ahead of the listing.
    constexpr std::uint64_t controlListed = 8;
    constexpr std::uint64_t mostListings = DescriptorFolder::maxListings + InUseChecker::maxRereads;
    constexpr std::uint64_t mostReads =
        mostListings * controlListed + InUseChecker::maxRereads * DescriptorFolder::Watch::linkReads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OrletTest::MovingHolder holder(file, c.from), control(other, c.from);
        const auto names = [](const InUseReport& report, std::int32_t pid) {
            return std::any_of(report.users.begin(), report.users.end(),
                               [&](const ProcessUse& use) { return use.pid == pid; });
        };
        int inUse = 0, controlNamed = 0;
        constexpr int checks = 100;
        const ProcessReader tableOnly(platform::processTableRoot, ProcessReader::Kernel::notAsked);
        for (int i = 0; i < checks; ++i) {
            const InUseReport report = InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(),
                                                           PathCanonicalizer::shared(), tableOnly);
            inUse += names(report, holder.pid());
            controlNamed += names(report, control.pid());
        }
        EXPECT_GE(inUse, 99) << "of " << checks << " checks";
        EXPECT_EQ(controlNamed, 0);

        const ProcessReader reader(platform::processTableRoot);
        const InUseChecker::Verdict verdict =
            InUseChecker::verdictOf(control.pid(), file, identity, false, PathCanonicalizer::shared(), reader);
        EXPECT_NE(verdict.kind, InUseChecker::Verdict::uses);
        EXPECT_LE(reader.descriptorReads().listings, mostListings);
        EXPECT_LE(reader.descriptorReads().descriptors, mostReads);

        const DeletionReport report = live.run({f.item(file)}, "SESSION-1", {}, [] { return false; });
        EXPECT_TRUE(report.moved.empty());
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_EQ(report.skipped[0].reason, (InUseReport{{holder.use()}, 0}.reason()));
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

// Whether the kernel answers here whether a file is open elsewhere: it grants a lease on a file
// no one holds.
bool kernelAnswersOnOpens(const std::string& freeFile)
{
    const FileIdentity identity = FileIdentity::of(freeFile).value();
    return platform::isOpenElsewhere(freeFile, identity.device, identity.inode) == platform::OpenElsewhere::notOpen;
}

// Holders whose descriptor on the file jumps to far numbers (anywhere below their limit of 20,000),
// two threads each moving a descriptor of their own, and one moving its descriptor among 5,000
// still ones: the table's reads seldom meet them, but the kernel counts their opens of the file,
// so the file is in use at every check and no session moves it. The holder is named with the
// processes left unread, unless a read happened to take its table for whole.
TEST(MovingHolders, AHolderJumpingAmongFarNumbersIsInUseAtEveryCheckAndKeepsItsFile)
{
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    if (!kernelAnswersOnOpens(f.file("free.bin"))) GTEST_SKIP() << "the kernel grants no leases here";
    using Shape = OrletTest::MovingHolder::Shape;
    using From = OrletTest::MovingHolder::From;
    const struct {
        const char* what;
        Shape shape;
    } cases[] = {
        {"one descriptor jumping anywhere", {From::anywhereBelowItsLimit, 1, 0, {}}},
        {"two threads each moving a descriptor", {From::anywhereBelowItsLimit, 2, 0, {}}},
        {"one moving among 5,000 still ones", {From::anywhereBelowItsLimit, 1, 5000, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = f.file(std::string(c.what) + ".bin", std::string(4096, 'h'));
        const FileIdentity identity = FileIdentity::of(file).value();
        const OrletTest::MovingHolder holder(file, c.shape);
        int inUse = 0;
        constexpr int checks = 100;
        for (int i = 0; i < checks; ++i)
            inUse += InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared())
                         .isInUse();
        EXPECT_GE(inUse, 99) << "of " << checks << " checks";
        int moved = 0;
        for (int session = 0; session < 30 && moved == 0; ++session)
            moved += static_cast<int>(live.run({f.item(file)}, "SESSION-1", {}, [] { return false; }).moved.size());
        EXPECT_EQ(moved, 0);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

// A process that works inside a folder is a user of the folder however its descriptors change
// meanwhile (a build, a watcher, a development server in a project folder): it moves a descriptor
// on a file elsewhere nonstop, and is named at every check of the folder; no session moves it.
TEST(MovingHolders, AProcessWorkingInAFolderUsesItWhileItsDescriptorsKeepChanging)
{
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    const std::string project = f.home / "Documents/project";
    const std::string source = f.file("project/main.c", "int main;"), elsewhere = f.file("elsewhere.bin");
    const FileIdentity identity = FileIdentity::of(project).value();
    OrletTest::MovingHolder::Shape shape;
    shape.workingFolder = project;
    const OrletTest::MovingHolder holder(elsewhere, shape);
    int named = 0;
    constexpr int checks = 100;
    for (int i = 0; i < checks; ++i) {
        const InUseReport report =
            InUseChecker::check(project, identity, true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
        named += std::find(report.users.begin(), report.users.end(), holder.use()) != report.users.end();
    }
    EXPECT_GE(named, 99) << "of " << checks << " checks";
    const DeletionReport report = live.run({f.item(project)}, "SESSION-1", {}, [] { return false; });
    EXPECT_TRUE(report.moved.empty());
    EXPECT_TRUE(std::filesystem::exists(source));
}

// Processes that open and close other files or sockets nonstop hold nothing of a free file: the
// kernel says that no one has it open, so they are never read again, never users and never
// unchecked, at any check; a session moves the file. (What else on the machine the kernel refuses
// to show comes and goes as it likes, so only the test's own processes are counted.)
TEST(MovingHolders, ProcessesOpeningOtherFilesNonstopAreNeitherUsersNorUnchecked)
{
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    const std::string file = f.file("free.bin", std::string(4096, 'f')), other = f.file("other.bin");
    if (!kernelAnswersOnOpens(file)) GTEST_SKIP() << "the kernel grants no leases here";
    const FileIdentity identity = FileIdentity::of(file).value();
    const OrletTest::BusyOpener files(other), moreFiles(other), sockets("");
    int inUse = 0, busyNotFree = 0;
    constexpr int checks = 100;
    for (int i = 0; i < checks; ++i) {
        const InUseReport report =
            InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
        inUse += report.isInUse();
        // Each busy process as the check judges it, with what the kernel answers now.
        const platform::OpenElsewhere kernel = platform::isOpenElsewhere(file, identity.device, identity.inode);
        for (const std::int32_t busy : {files.pid(), moreFiles.pid(), sockets.pid()})
            busyNotFree += InUseChecker::verdictOf(busy, file, identity, false, PathCanonicalizer::shared(),
                                                   ProcessReader::live(), kernel) != InUseChecker::Verdict{};
    }
    EXPECT_EQ(inUse, 0);
    EXPECT_EQ(busyNotFree, 0) << "of " << checks << " checks of 3 processes";
    const DeletionReport report = live.run({f.item(file)}, "SESSION-1", {}, [] { return false; });
    EXPECT_EQ(report.moved.size(), 1u);
}

// Registers the file with an io_uring of the calling process and closes its descriptor: the ring
// holds the file, and the process only the ring's descriptor. False where io_uring is not to be had.
bool registerWithARing(const std::string& path)
{
    io_uring_params parameters{};
    const int ring = static_cast<int>(::syscall(__NR_io_uring_setup, 4, &parameters));
    if (ring < 0) return false;
    int fd = ::open(path.c_str(), O_RDONLY);
    const bool registered = fd >= 0 && ::syscall(__NR_io_uring_register, ring, IORING_REGISTER_FILES, &fd, 1) == 0;
    ::close(fd);
    return registered;
}

// Files that no descriptor of any process holds: one in flight over a socket, and one registered
// with an io_uring. The kernel counts their opens, so each is in use at every check and no session
// moves it; but no read finds who holds it, and no process is named for it, not even those the
// check could not read.
TEST(HoldersWithoutADescriptor, AreInUseAndNoProcessIsNamed)
{
    OrletTest::TrasherFixture f;
    const Trasher live{f.policy(), f.journal, std::make_shared<LiveTrash>()};
    if (!kernelAnswersOnOpens(f.file("free.bin"))) GTEST_SKIP() << "the kernel grants no leases here";
    const bool rings = [&] {
        const OrletTest::TempDir probe;
        const pid_t child = ::fork();
        if (child == 0) ::_exit(registerWithARing(probe.writeFile("probe.bin")) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    const struct {
        const char* what;
        bool (*hold)(const std::string& path);
        bool possible;
    } cases[] = {
        {"in flight over a socket", [](const std::string& path) { return OrletTest::sendToNoOne(::open(path.c_str(), O_RDONLY)); },
         true},
        {"registered with an io_uring", &registerWithARing, rings},
    };
    for (const auto& c : cases) {
        if (!c.possible) continue;
        SCOPED_TRACE(c.what);
        const std::string file = f.file(std::string(c.what) + ".bin", "held");
        const FileIdentity identity = FileIdentity::of(file).value();
        const Child holder([&] {
            if (!c.hold(file)) ::_exit(1);
        });
        int openNamingNoOne = 0;
        constexpr int checks = 20;
        for (int i = 0; i < checks; ++i) {
            const InUseReport report =
                InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
            EXPECT_THAT(report.users, IsEmpty());
            openNamingNoOne += report.openElsewhere && report.users.empty() &&
                               report.reason().starts_with(InUseReport::openElsewhereReason);
        }
        EXPECT_EQ(openNamingNoOne, checks);
        const DeletionReport report = live.run({f.item(file)}, "SESSION-1", {}, [] { return false; });
        EXPECT_TRUE(report.moved.empty());
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_THAT(report.skipped[0].reason, ::testing::StartsWith(std::string(InUseReport::openElsewhereReason)));
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    if (!rings) GTEST_SKIP() << "io_uring is not to be had here";
}

// A forked child whose first thread ends while a second thread holds the file open and keeps
// the process running; the kernel then shows the process's own folder as holding nothing.
class ChildWithoutItsFirstThread {
public:
    explicit ChildWithoutItsFirstThread(const std::string& path)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            ::prctl(PR_SET_NAME, holderName);
            ::open(path.c_str(), O_RDONLY);
            pthread_t waiter;
            if (::pthread_create(&waiter, nullptr, &waitForRelease, &release_[0]) != 0) ::_exit(1);
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            ::syscall(SYS_exit, 0); // ends this thread alone, without unwinding the test's frames
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!started) throw std::runtime_error("the child did not start");
        // The first thread ends right after saying so; wait until the kernel shows it ended.
        for (int i = 0; i < 10000 && !firstThreadEnded(); ++i) ::usleep(1000);
        if (!firstThreadEnded()) throw std::runtime_error("the child's first thread did not end");
    }

    ~ChildWithoutItsFirstThread()
    {
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
    }

    ChildWithoutItsFirstThread(const ChildWithoutItsFirstThread&) = delete;
    ChildWithoutItsFirstThread& operator=(const ChildWithoutItsFirstThread&) = delete;

    ProcessUse use() const { return {pid_, holderName}; }

private:
    static void* waitForRelease(void* fd)
    {
        char byte = 0;
        while (::read(*static_cast<int*>(fd), &byte, 1) < 0) {}
        ::_exit(0);
    }

    bool firstThreadEnded() const
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/status", pid_);
        std::FILE* file = std::fopen(path, "r");
        if (file == nullptr) return false;
        char line[256];
        bool zombie = false;
        while (std::fgets(line, sizeof line, file) != nullptr)
            if (std::strncmp(line, "State:\tZ", 8) == 0) zombie = true;
        std::fclose(file);
        return zombie;
    }

    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
};

TEST_F(LiveProcesses, AProcessWhoseFirstThreadEndedIsFoundThroughItsOtherThreads)
{
    const ChildWithoutItsFirstThread child(target);

    EXPECT_THAT(checkTarget().users, ElementsAre(child.use()));
    const InUseReport folderReport =
        InUseChecker::check(folder, folderIdentity, true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
    EXPECT_THAT(folderReport.users, ElementsAre(child.use()));
}

// Runs `body` in a new thread of the calling process and returns once it has; the thread then
// waits for good. For a child process, after the fork.
void inNewThread(void (*body)(const std::string&), const std::string& path)
{
    struct Start {
        void (*body)(const std::string&);
        const std::string* path;
        int ready;
    };
    int ready[2];
    if (::pipe(ready) != 0) ::_exit(1);
    static Start start; // read by the new thread before this call returns
    start = {body, &path, ready[1]};
    const auto run = [](void*) -> void* {
        start.body(*start.path);
        char byte = 'r';
        if (::write(start.ready, &byte, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    };
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, run, nullptr) != 0) ::_exit(1);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) ::_exit(1);
}

// A thread may keep a descriptor table of its own (it unshared the one of its process, or was made
// without it), and what it opens there the process's own folder does not show. The first thread
// may be the one that leaves, taking a table without the file with it.
TEST_F(LiveProcesses, AFileInTheDescriptorTableOfAnotherThreadIsFound)
{
    const struct {
        const char* what;
        void (*setup)(const std::string& path);
    } cases[] = {
        {"a thread opened it in a table of its own",
         [](const std::string& path) {
             inNewThread([](const std::string& p) {
                 if (::unshare(CLONE_FILES) != 0 || ::open(p.c_str(), O_RDONLY) < 0) ::_exit(1);
             }, path);
         }},
        {"the first thread left the table that holds it",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_RDONLY);
             inNewThread([](const std::string&) {}, path);
             inNewThread([](const std::string&) {}, path);
             if (fd < 0 || ::unshare(CLONE_FILES) != 0 || ::close(fd) != 0) ::_exit(1);
         }},
    };
    for (const auto& c : cases) {
        const std::string path = target;
        const Child child([&] { c.setup(path); });

        const auto files = ProcessReader::live().openFiles(child.pid());
        ASSERT_TRUE(files.has_value()) << c.what;
        EXPECT_THAT(*files, Contains(Ref{target, identity})) << c.what;
        for (int pass = 0; pass < 2; ++pass) // each pass asks about the threads afresh
            EXPECT_THAT(checkTarget().users, ElementsAre(child.use())) << c.what << ", pass " << pass;
        const InUseReport folderReport =
            InUseChecker::check(folder, folderIdentity, true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
        EXPECT_THAT(folderReport.users, ElementsAre(child.use())) << c.what;
        EXPECT_THAT(InUseChecker::openFileSnapshot(::getpid()).users(identity, target, false), ElementsAre(child.use()))
            << c.what;
    }
}

// A second thread of a forked child that does what the test asks, one step at a time, once each
// step's byte arrives, and says when it is done; the child's other threads wait.
class SteppedThread {
public:
    using Step = void (*)(const std::string& path);

    SteppedThread(const std::string& path, std::vector<Step> steps)
    {
        if (::pipe(go_) != 0 || ::pipe(done_) != 0) throw std::runtime_error("pipe");
        static struct {
            std::string path;
            std::vector<Step> steps;
            int go, done;
        } plan; // read by the child's thread after the fork
        plan = {path, std::move(steps), go_[0], done_[1]};
        child_ = std::make_unique<OrletTest::Child>([] {
            pthread_t thread;
            const auto run = [](void*) -> void* {
                for (const Step step : plan.steps) {
                    char byte = 0;
                    if (::read(plan.go, &byte, 1) != 1) ::_exit(1);
                    step(plan.path);
                    if (::write(plan.done, &byte, 1) != 1) ::_exit(1);
                }
                for (;;) ::pause();
            };
            if (::pthread_create(&thread, nullptr, run, nullptr) != 0) ::_exit(1);
        });
    }

    ~SteppedThread()
    {
        child_.reset();
        for (const int fd : {go_[0], go_[1], done_[0], done_[1]}) ::close(fd);
    }

    SteppedThread(const SteppedThread&) = delete;
    SteppedThread& operator=(const SteppedThread&) = delete;

    // Runs the next step and returns once it is done.
    void step() const
    {
        char byte = 's';
        if (::write(go_[1], &byte, 1) != 1 || ::read(done_[0], &byte, 1) != 1) throw std::runtime_error("step");
    }

    ProcessUse use() const { return child_->use(); }

private:
    int go_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    std::unique_ptr<OrletTest::Child> child_;
};

// A thread can take a table of its own at any time: one that an earlier check saw share its
// process's table, and that has since taken one of its own and opened the file there, is read at
// the next check.
TEST_F(LiveProcesses, AThreadThatTakesATableOfItsOwnAfterACheckIsReadAtTheNext)
{
    const SteppedThread thread(target, {[](const std::string& path) {
        if (::unshare(CLONE_FILES) != 0 || ::open(path.c_str(), O_RDONLY) < 0) ::_exit(1);
    }});

    EXPECT_THAT(checkTarget().users, IsEmpty()) << "the thread shares its process's table, which holds nothing";
    thread.step();
    EXPECT_THAT(checkTarget().users, ElementsAre(thread.use()));
}

// A thread can have a working folder of its own (it unshared its file-system context): one that
// works inside a folder uses the folder, whatever the process's own working folder.
TEST_F(LiveProcesses, AThreadWorkingInTheFolderInAWorkingFolderOfItsOwnIsFound)
{
    const SteppedThread thread(folder, {[](const std::string& path) {
        if (::unshare(CLONE_FS) != 0 || ::chdir(path.c_str()) != 0) ::_exit(1);
    }});
    const auto checkFolder = [&] {
        return InUseChecker::check(folder, folderIdentity, true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
    };

    EXPECT_THAT(checkFolder().users, IsEmpty());
    thread.step();
    EXPECT_THAT(checkFolder().users, ElementsAre(thread.use()));
    EXPECT_THAT(checkTarget().users, IsEmpty()) << "a working folder is never a plain file's use";
}

// A holder that forks a successor and ends, again and again, the file open all along, as a daemon
// does: each successor starts after the table was listed, and the holder it replaced has ended
// by the time it is read.
class HandedOnHolder {
public:
    HandedOnHolder(const std::string& path, std::chrono::microseconds link)
    {
        void* shared = ::mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) throw std::runtime_error("mmap");
        state_ = new (shared) State{};
        reaper_ = ::fork();
        if (reaper_ < 0) throw std::runtime_error("fork");
        if (reaper_ == 0) {
            // The holders that end are this one's to reap, without waiting for them.
            ::prctl(PR_SET_CHILD_SUBREAPER, 1);
            ::signal(SIGCHLD, SIG_IGN);
            if (::fork() == 0) hold(path, link);
            while (!state_->stop.load()) ::usleep(1000);
            while (::wait(nullptr) > 0 || errno == EINTR) {}
            ::_exit(0);
        }
        for (int i = 0; i < 10000 && !state_->holding.load(); ++i) ::usleep(1000);
        if (!state_->holding.load()) throw std::runtime_error("the holder did not start");
    }

    ~HandedOnHolder()
    {
        state_->stop.store(true);
        ::waitpid(reaper_, nullptr, 0);
        ::munmap(state_, sizeof(State));
    }

    HandedOnHolder(const HandedOnHolder&) = delete;
    HandedOnHolder& operator=(const HandedOnHolder&) = delete;

    int handOvers() const { return state_->handOvers.load(); }

private:
    struct State {
        std::atomic<bool> holding{false};
        std::atomic<bool> stop{false};
        std::atomic<int> handOvers{0};
    };

    [[noreturn]] void hold(const std::string& path, std::chrono::microseconds link)
    {
        ::prctl(PR_SET_NAME, holderName);
        if (::open(path.c_str(), O_RDONLY) < 0) ::_exit(1);
        state_->holding.store(true);
        for (;;) {
            ::usleep(static_cast<useconds_t>(link.count()));
            if (state_->stop.load()) ::_exit(0);
            const pid_t successor = ::fork();
            if (successor > 0) {
                state_->handOvers.fetch_add(1);
                ::_exit(0);
            }
        }
    }

    State* state_ = nullptr;
    pid_t reaper_ = -1;
};

TEST_F(LiveProcesses, AHolderThatHandsTheFileToAChildAndEndsIsNeverCalledFree)
{
    using namespace std::chrono_literals;
    for (const auto link : {1000us, 20000us}) {
        const HandedOnHolder holder(target, link);
        int checks = 0, calledFree = 0, unchecked = 0;
        const int before = holder.handOvers();
        while (checks < 300 || holder.handOvers() - before < 50) {
            const InUseReport report = checkTarget();
            if (!report.isInUse()) ++calledFree;
            if (report.uncheckedProcesses > 0) ++unchecked;
            // A holder that ends right after it was found is named by its identifier.
            EXPECT_THAT(report.users, ::testing::Each(Field(&ProcessUse::name, ::testing::AnyOf(holderName,
                                                                                           ::testing::StartsWith("pid ")))));
            ++checks;
        }
        EXPECT_EQ(calledFree, 0) << "links of " << link.count() << " µs: of " << checks << " checks over "
                                 << holder.handOvers() - before << " hand-overs (" << unchecked
                                 << " with processes unchecked)";
    }
}

// Processes that start and end all the while are no reason to call any process unchecked: one
// that has ended by the time it is read holds nothing. The checks go in pairs, one while the
// short processes start and end and one while they are held still, so that whatever else comes
// and goes on the machine, and cannot be read, counts the same for both.
TEST_F(LiveProcesses, AFreeFileBesideShortProcessesIsFreeAndEveryProcessIsChecked)
{
    std::int64_t unreadable = std::numeric_limits<std::int64_t>::max(); // the machine's own, for good
    for (int i = 0; i < 5; ++i) unreadable = std::min(unreadable, checkTarget().uncheckedProcesses);
    // A pass under the sanitizers takes several times as long, and four loops then start processes
    // faster than the check can list the table without meeting a new one; one loop shows the same.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int loopCount = 1;
#else
    constexpr int loopCount = 4;
#endif
    std::vector<std::unique_ptr<OrletTest::BackgroundProgram>> loops;
    for (int i = 0; i < loopCount; ++i)
        loops.push_back(std::make_unique<OrletTest::BackgroundProgram>(
            std::vector<std::string>{"/bin/sh", "-c", "while :; do /bin/true; done"}));
    const auto signalLoops = [&](int signal) {
        for (const auto& loop : loops) ::kill(loop->pid(), signal);
        ::usleep(5000); // the last /bin/true ends, or the next ones start
    };
    int inUse = 0, uncheckedWhileShort = 0, uncheckedWhileStill = 0;
    for (int i = 0; i < 100; ++i) {
        const InUseReport whileShort = checkTarget();
        signalLoops(SIGSTOP);
        const InUseReport whileStill = checkTarget();
        signalLoops(SIGCONT);
        inUse += whileShort.isInUse() + whileStill.isInUse();
        uncheckedWhileShort += whileShort.uncheckedProcesses > unreadable;
        uncheckedWhileStill += whileStill.uncheckedProcesses > unreadable;
    }
    EXPECT_EQ(inUse, 0);
    EXPECT_LE(uncheckedWhileShort, uncheckedWhileStill + 25)
        << "of 100 checks each, beyond the " << unreadable << " processes that cannot be read at all";
}

TEST_F(LiveProcesses, TheCallingProcessIsNeverReported)
{
    const int fd = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapping = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
    ASSERT_NE(mapping, MAP_FAILED);

    const auto snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
    EXPECT_THAT(snapshot.byProcess, Not(Contains(Field(&MappedFilesSnapshot::Entry::use,
                                                       Field(&ProcessUse::pid, ::getpid())))));
    EXPECT_THAT(checkTarget(snapshot).users, IsEmpty());
    const InUseReport folderReport =
        InUseChecker::check(folder, folderIdentity, true, snapshot, PathCanonicalizer::shared());
    EXPECT_THAT(folderReport.users, IsEmpty());
    EXPECT_THAT(InUseChecker::openFileSnapshot(::getpid()).users(identity, target, false), IsEmpty());

    ::munmap(mapping, 8192);
    ::close(fd);
}

// The kernel's own threads are read by the first pass that meets them and left out of the later
// ones while they live; every other process is read by every pass.
TEST_F(LiveProcesses, AKernelThreadIsReadOnceAndEveryOtherProcessOnEveryPass)
{
    const ProcessReader& reader = ProcessReader::live();
    std::int32_t kernelThread = 0;
    for (const std::int32_t pid : reader.allPIDs()) {
        const auto process = reader.open(pid);
        if (process && process->isKernelThread()) {
            kernelThread = pid;
            break;
        }
    }
    if (kernelThread == 0) GTEST_SKIP() << "no kernel thread is visible here";
    const Child holder([&] { ::open(target.c_str(), O_RDONLY); });

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_THAT(checkTarget().users, Contains(holder.use()));
        const std::vector<std::int32_t> toRead = reader.processesToRead();
        EXPECT_THAT(toRead, Not(Contains(kernelThread)));
        EXPECT_THAT(toRead, Contains(holder.pid()));
        EXPECT_THAT(toRead, Contains(static_cast<std::int32_t>(::getpid())));
    }
}

// A pinned process reads as ended once it has exited, reaped or not yet.
TEST(PinnedProcess, EndedTellsALivingProcessFromOneThatHasExited)
{
    using platform::PinnedProcess;
    std::vector<PinnedProcess> pinned;
    std::vector<pid_t> children;
    std::vector<int> releases;
    for (int i = 0; i < 2; ++i) {
        int release[2];
        ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(release[1]);
            char byte;
            while (::read(release[0], &byte, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(release[0]);
        releases.push_back(release[1]);
        children.push_back(pid);
        pinned.push_back(PinnedProcess::open(pid).value());
    }
    pinned.push_back(PinnedProcess::open(static_cast<std::int32_t>(::getpid())).value());
    EXPECT_THAT(PinnedProcess::ended(pinned), ElementsAre(false, false, false));

    for (const int release : releases) ::close(release);
    int status = 0;
    ASSERT_EQ(::waitpid(children[0], &status, 0), children[0]); // reaped
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(children[1]), &info, WEXITED | WNOWAIT), 0); // exited, not reaped
    EXPECT_THAT(PinnedProcess::ended(pinned), ElementsAre(true, true, false));
    ::waitpid(children[1], &status, 0);
}

} // namespace
