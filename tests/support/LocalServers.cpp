#include "tests/support/LocalServers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace OrletTest {
namespace {

// A local socket bound to `path`.
int boundSocket(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot bind a socket at " + path);
    }
    return fd;
}

} // namespace

void leaveSocket(const std::string& path)
{
    ::close(boundSocket(path));
}

ListeningSocket::ListeningSocket(const std::string& path) : fd_(boundSocket(path)), path_(path)
{
    if (::fcntl(fd_, F_SETFL, O_NONBLOCK) != 0 || ::listen(fd_, 8) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot listen at " + path);
    }
}

void ListeningSocket::dropWaiting()
{
    for (int waiting; (waiting = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) ::close(waiting);
}

ListeningSocket::~ListeningSocket()
{
    ::close(fd_);
    ::unlink(path_.c_str());
}

VirtualXServer::VirtualXServer()
{
    // Xvfb writes the number of the display it took to the descriptor that -displayfd names once
    // it takes connections. It ends with this process, however that ends.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        if (ready[1] == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(ready[1], 3) != 3) ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        for (int standard = 0; standard < 3; ++standard) ::dup2(null, standard);
        if (null > 2) ::close(null);
        char* const argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                              const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-screen"),
                              const_cast<char*>("0"), const_cast<char*>("64x64x24"), nullptr};
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    ::close(ready[1]);

    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char buffer[32];
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 30'000) > 0) {
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start or took no display (scripts/setup installs it)");
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualXServer::~VirtualXServer()
{
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace OrletTest
