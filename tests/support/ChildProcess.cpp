#include "tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace OrletTest {

Child::Child(const std::function<void()>& setup)
{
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
        while (::read(release[0], &byte, 1) < 0) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    releaseFd_ = release[1];
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) throw std::runtime_error("the child did not start");
}

Child::~Child()
{
    ::close(releaseFd_);
    ::waitpid(pid_, nullptr, 0);
}

MovingHolder::MovingHolder(const std::string& path, From from)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::prctl(PR_SET_NAME, Child::holderName);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Nothing of the parent's stays open but the way to say it is ready.
        const unsigned keep = static_cast<unsigned>(ready[1]);
        ::syscall(SYS_close_range, 3u, keep - 1, 0u);
        ::syscall(SYS_close_range, keep + 1, ~0u, 0u);
        int fd = ::open(path.c_str(), O_RDONLY);
        char byte = 'r';
        if (fd < 0 || ::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::close(ready[1]);
        unsigned seed = static_cast<unsigned>(::getpid());
        const auto random = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (;;) {
            int low = 3;
            if (from == From::between100And150 || (from == From::either && random() % 2 == 0))
                low = 100 + static_cast<int>(random() % 51);
            const int moved = ::fcntl(fd, F_DUPFD, low);
            ::close(fd);
            fd = moved;
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the holder did not start");
    }
}

MovingHolder::~MovingHolder()
{
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace OrletTest
