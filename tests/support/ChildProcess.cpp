#include "tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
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

} // namespace OrletTest
