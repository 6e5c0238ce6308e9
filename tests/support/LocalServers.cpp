/*
 * Gives tests local sockets that are dead, silent or hang up at once, and real display servers run
 * as child processes. The sockets that hang up share a thread function that empties the accept
 * queue until the write end of a pipe is closed. Xvfb is forked here and reports its display
 * number through a pipe, while weston runs as a background program and is probed until a
 * connection succeeds. The server constructors return only once connections can be made, and throw
 * otherwise.
 */
#include "tests/support/LocalServers.hpp"

#include "tests/support/RunProgram.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace OrletTest {
namespace {

// A local socket bound to `path`.
int boundSocket(const std::string& path)
{
    sockaddr_un address{};
    // One byte is kept for the closing zero, which the zeroed struct supplies: of the 108 bytes
    // Linux gives sun_path, a path may use 107.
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

// Accepts and closes every connection on the listening `fd` until `stop` becomes readable.
void closeEveryConnection(int fd, int stop)
{
    while (true) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        // An interrupted poll is simply tried again.
        if (::poll(watched, 2, -1) < 0) continue;
        // No byte is ever sent: closing the pipe's write end raises POLLHUP, which poll reports
        // unasked, so any event here means stop.
        if (watched[1].revents != 0) return;
        // `fd` has to be nonblocking. The loop ends when the queue is empty; a blocking accept
        // would sleep here and miss the stop.
        for (int taken; (taken = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(taken);
    }
}

} // namespace

// Closing a socket does not remove the name that bind made, so the path stays and connecting to it
// is refused.
void leaveSocket(const std::string& path)
{
    ::close(boundSocket(path));
}

ListeningSocket::ListeningSocket(const std::string& path) : fd_(boundSocket(path)), path_(path)
{
    if (::fcntl(fd_, F_SETFL, O_NONBLOCK) != 0 || ::listen(fd_, 8) != 0) {
        ::close(fd_);
        // The destructor does not run when the constructor throws, hence the close above.
        throw std::runtime_error("cannot listen at " + path);
    }
}

void ListeningSocket::dropWaiting()
{
    // Ends at the first accept that finds the queue empty, which relies on the O_NONBLOCK set in
    // the constructor.
    for (int waiting; (waiting = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) ::close(waiting);
}

ListeningSocket::~ListeningSocket()
{
    ::close(fd_);
    ::unlink(path_.c_str());
}

ClosingSocket::ClosingSocket(const std::string& path) : fd_(boundSocket(path)), path_(path)
{
    if (::fcntl(fd_, F_SETFL, O_NONBLOCK) != 0 || ::listen(fd_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot listen at " + path);
    }
    // Started last, because the thread uses both descriptors from its first step.
    closer_ = std::thread(closeEveryConnection, fd_, stop_[0]);
}

// The order matters: closing the write end ends the thread, and only after the join may the
// descriptors it polls be closed, or it could watch a number already reused.
ClosingSocket::~ClosingSocket()
{
    ::close(stop_[1]);
    closer_.join();
    ::close(stop_[0]);
    ::close(fd_);
    ::unlink(path_.c_str());
}

FakeXDisplay::FakeXDisplay(Kind kind)
{
    // Far above the numbers servers take, and one no other test holds at the moment.
    for (int number = 7310; number < 7999 && fd_ < 0; ++number) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size()); // the abstract namespace: a zero first
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) throw std::runtime_error("socket");
        // Every byte of an abstract name counts, so the length stops at its end:
        // "/tmp/.X11-unix/X7310" has 20 characters and gives 2 + 1 + 20 = 23.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            // A number already taken fails to bind, and the next one is tried.
            continue;
        }
        fd_ = fd;
        display_ = ":" + std::to_string(number);
    }
    if (fd_ < 0) throw std::runtime_error("no display number is free for a fake X display");
    if (kind == Kind::closing) {
        if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        closer_ = std::thread(closeEveryConnection, fd_, stop_[0]);
    }
}

FakeXDisplay::~FakeXDisplay()
{
    // Only the closing kind has a thread and a pipe. An abstract name goes with its socket, so no
    // file needs removing.
    if (closer_.joinable()) {
        ::close(stop_[1]);
        closer_.join();
        ::close(stop_[0]);
    }
    ::close(fd_);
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
        // If the parent ended before the death signal was set, that signal would not come; a
        // changed parent id shows it.
        if (::getppid() != parent) ::_exit(1);
        // dup2 clears close-on-exec on its copy, but does nothing when both numbers are equal, so
        // a pipe end already at 3 has the flag cleared by hand.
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
    // The number may come in pieces, so reading goes on to the newline, with up to 30 seconds for
    // each piece. If Xvfb ends early, read returns 0, since this process has closed its own write
    // end.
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
    // "12" and a newline become ":12".
    display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualXServer::~VirtualXServer()
{
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT); // a stopped server takes its end only once it goes on
    ::waitpid(pid_, nullptr, 0);
}

void VirtualXServer::stop()
{
    ::kill(pid_, SIGSTOP);
}

VirtualCompositor::VirtualCompositor(const std::string& runtime, const std::string& name) : socket_(runtime + "/" + name)
{
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Started after XDG_RUNTIME_DIR is set, because weston makes its socket in that folder.
    program_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{
        "weston", "--backend=headless-backend.so", "--socket=" + name, "--idle-time=0", "--width=1280", "--height=800",
        "--no-config", "--log=/dev/null"});
    // Up once its socket takes connections.
    for (int i = 0; i < 3000 && program_->running(); ++i) {
        // Each try takes a new socket; with 3000 tries 10 ms apart the wait is about 30 seconds,
        // or shorter if weston ends.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket_.data(), std::min(socket_.size(), sizeof address.sun_path - 1));
        const bool up = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return;
        ::usleep(10'000);
    }
    program_.reset();
    throw std::runtime_error("weston did not start or took no connection (scripts/setup installs it)");
}

// Defined here because unique_ptr can delete a BackgroundProgram only where that type is complete.
VirtualCompositor::~VirtualCompositor() = default;

void VirtualCompositor::stop()
{
    ::kill(program_->pid(), SIGSTOP);
}

void VirtualCompositor::kill()
{
    // Leaves no program behind, so stop must not be called afterwards.
    program_.reset();
}

} // namespace OrletTest
