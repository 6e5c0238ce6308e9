/*
 * Forks helper processes that hold files or sockets in chosen ways while the parent carries on. A
 * new process reports over a pipe once its setup has worked, and the constructor returns only
 * after that report. The plain child then sleeps on a second pipe until its destructor closes the
 * other end. The busy ones loop without end, so they are killed instead. Both ways finish with a
 * wait, which leaves no zombie behind.
 */
#include "tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace OrletTest {

Child::Child(const std::function<void()>& setup)
{
    // `ready` carries one byte from child to parent and `release` nothing at all: its closing is
    // the signal. Each side closes the ends it does not use, since end of file shows up only when
    // the last write end is gone.
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        ::prctl(PR_SET_NAME, holderName);
        setup();
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        // Blocks until the parent closes its end, when read returns 0 and the loop stops. A read
        // that a signal interrupts returns -1 and is tried again.
        while (::read(release[0], &byte, 1) < 0) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    releaseFd_ = release[1];
    char byte = 0;
    // A child that exits before its write leaves the pipe without a writer, so this read returns 0
    // instead of blocking.
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) throw std::runtime_error("the child did not start");
}

Child::~Child()
{
    ::close(releaseFd_);
    ::waitpid(pid_, nullptr, 0);
}

namespace {

// Forks a child named as a holder, which ends with its parent and keeps nothing of the parent's
// descriptors open, runs `setup` (false when it failed), says it is ready and runs `work` for good.
// The child's identifier, once it said it is ready.
std::int32_t startBusyChild(const std::function<bool()>& setup, const std::function<void()>& work)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::prctl(PR_SET_NAME, Child::holderName);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Nothing of the parent's stays open but the way to say it is ready.
        const unsigned keep = static_cast<unsigned>(ready[1]);
        ::syscall(SYS_close_range, 3u, keep - 1, 0u);
        ::syscall(SYS_close_range, keep + 1, ~0u, 0u);
        char byte = 'r';
        if (!setup() || ::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::close(ready[1]);
        work();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error("the busy child did not start");
    }
    return pid;
}

// The work loops never return, so a signal has to end them. Once the wait is over the child's
// descriptors are closed as well.
void endBusyChild(std::int32_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The state of one moving thread, handed over by pointer, so the vector that holds it must not
// grow once threads run.
struct Mover {
    int fd = -1;
    MovingHolder::From from = MovingHolder::From::three;
    int lowest = 3, highest = 3; // the numbers it moves among, anywhere below the limit
};

// Has the signature of a pthread start routine, and is also called directly on the child's first
// thread.
void* moveForGood(void* argument)
{
    Mover& mover = *static_cast<Mover*>(argument);
    using From = MovingHolder::From;
    // `lowest` differs between the threads of a child, which gives each its own sequence.
    unsigned seed = static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(mover.lowest);
    const auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return seed >> 8;
    };
    int fd = mover.fd;
    for (;;) {
        if (mover.from == From::anywhereBelowItsLimit) {
            const int span = mover.highest - mover.lowest + 1;
            int n = mover.lowest + static_cast<int>(random() % static_cast<unsigned>(span));
            // A dup2 onto the same number does nothing, and the close after it would lose the
            // file. With the range 11 to 14, a pick of 14 while on 14 becomes 11, and a pick of 12
            // while on 12 becomes 13.
            if (n == fd) n = n == mover.highest ? mover.lowest : n + 1;
            // A failed dup2 leaves the old descriptor in place, so another number can be tried.
            if (::dup2(fd, n) < 0) continue;
            ::close(fd);
            fd = n;
            continue;
        }
        int low = 3;
        if (mover.from == From::between100And150 || (mover.from == From::either && random() % 2 == 0))
            low = 100 + static_cast<int>(random() % 51);
        // The duplicate exists before the old number is closed. From 3 with a start of 3 and 4
        // free, it goes to 4, then back to 3.
        const int moved = ::fcntl(fd, F_DUPFD, low);
        ::close(fd);
        fd = moved;
    }
    return nullptr;
}

} // namespace

MovingHolder::MovingHolder(const std::string& path, From from)
    : MovingHolder(path, [from] {
          Shape shape;
          shape.from = from;
          return shape;
      }())
{
}

MovingHolder::MovingHolder(const std::string& path, const Shape& shape)
{
    // Made before the fork: the child only fills them in.
    std::vector<Mover> movers(static_cast<std::size_t>(std::max(shape.threads, 1)));
    // Both lambdas capture by reference. That holds because they run in the child, on its own copy
    // of this stack frame, while the parent's `movers` stays as it was.
    pid_ = startBusyChild(
        [&] {
            rlimit limit{};
            if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
            // A lower hard limit wins, as the soft limit cannot go above it.
            limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(MovingHolder::limit), limit.rlim_max);
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
            for (int i = 0; i < shape.stillDescriptors; ++i)
                if (::open("/dev/null", O_RDONLY) < 0) return false;
            if (!shape.workingFolder.empty() && ::chdir(shape.workingFolder.c_str()) != 0) return false;
            // Above the still ones and the ready pipe's, each thread among numbers of its own.
            const int lowest = 3 + shape.stillDescriptors + 8;
            // With a limit of 20000, no still descriptors and two threads, `lowest` is 11 and
            // `span` 9994: the ranges are 11 to 10004 and 10005 to 19998.
            const int span = (static_cast<int>(limit.rlim_cur) - lowest) / static_cast<int>(movers.size());
            for (std::size_t i = 0; i < movers.size(); ++i) {
                movers[i].fd = ::open(path.c_str(), O_RDONLY);
                movers[i].from = shape.from;
                movers[i].lowest = lowest + static_cast<int>(i) * span;
                movers[i].highest = movers[i].lowest + span - 1;
                // A range of one number would leave nowhere to move to.
                if (movers[i].fd < 0 || span < 2) return false;
            }
            return true;
        },
        [&] {
            // Starts at 1 because the first mover runs on the thread that is already here.
            for (std::size_t i = 1; i < movers.size(); ++i) {
                pthread_t thread;
                if (::pthread_create(&thread, nullptr, &moveForGood, &movers[i]) != 0) ::_exit(1);
            }
            moveForGood(&movers[0]);
        });
}

MovingHolder::~MovingHolder()
{
    endBusyChild(pid_);
}

BusyOpener::BusyOpener(const std::string& path)
{
    pid_ = startBusyChild([] { return true; },
                          [&] {
                              for (;;) {
                                  const int fd = path.empty() ? ::socket(AF_UNIX, SOCK_STREAM, 0)
                                                              : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                                  if (fd >= 0) ::close(fd);
                              }
                          });
}

BusyOpener::~BusyOpener()
{
    endBusyChild(pid_);
}

bool sendToNoOne(int fd)
{
    int pair[2];
    // On this early return `fd` is still open and belongs to the caller; past this point it is
    // closed whether or not the send works.
    if (fd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return false;
    char byte = 'f';
    // On a stream socket the descriptor has to travel with at least one byte of real data.
    iovec data{&byte, 1};
    // The buffer is read through a cmsghdr, so it needs that type's alignment; CMSG_SPACE counts
    // the padding too, CMSG_LEN below does not.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    const bool sent = ::sendmsg(pair[0], &message, 0) == 1;
    ::close(fd);
    return sent;
}

} // namespace OrletTest
