#include "tests/support/LocalServers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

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
    // it takes connections.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "64x64x24"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (error != 0) {
        ::close(ready[0]);
        throw std::runtime_error("cannot start Xvfb (scripts/setup installs it)");
    }
    pid_ = pid;

    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char buffer[32];
    while (::poll(&wait, 1, 30'000) > 0) {
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(ready[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not take a display");
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualXServer::~VirtualXServer()
{
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

} // namespace OrletTest
