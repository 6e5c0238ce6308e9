/*
 * Connects to local stream sockets, moves bytes over them under a deadline and tells when the
 * other end has gone. The exchange functions try the transfer first and wait in poll only after
 * EAGAIN, so what can move at once still does when the deadline has passed. That deadline is one
 * fixed time, so it bounds a whole exchange and not each wait. Descriptors passed in as plain
 * numbers stay open and remain the caller's.
 */
#include "OrletCore/platform/SocketPath.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace OrletCore::platform {

std::size_t socketPathLimit()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

bool isSocketAt(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool listensAt(const std::string& path)
{
    const Result<FileDescriptor> connected = connectLocal(path);
    return connected || connected.error() == std::errc::resource_unavailable_try_again;
}

Result<FileDescriptor> connectLocal(const std::string& path)
{
    // An empty path would leave sun_path all zero, which Linux reads as an abstract name rather
    // than a file.
    if (path.empty()) return errorFrom(ENOENT);
    if (path.size() > socketPathLimit()) return errorFrom(ENAMETOOLONG);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return lastError();
    // A local connection is made or refused at once; a full queue answers EAGAIN, as the socket
    // does not wait.
    if (uninterrupted([&] { return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address); }) != 0)
        return lastError();
    return fd;
}

namespace {

// Waits for `events` on the descriptor until the deadline: whether they came.
bool waitFor(int fd, short events, Deadline deadline)
{
    while (true) {
        // Rounded up: with 0.3 ms left, cutting to 0 would report the deadline as passed too
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{fd, events, 0};
        // Capped at a minute so the count fits poll's int; a later deadline just takes more
        // rounds.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        // An error or a hang-up also makes poll return above 0, so the caller's next send or recv
        // finds out which it was.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true; // the call that follows reports the failure
    }
}

} // namespace

Exchanged sendAll(int fd, std::string_view bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into EPIPE, answered below as closed; MSG_DONTWAIT
        // keeps even a blocking descriptor from outlasting the deadline.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return Exchanged::late;
        } else {
            return Exchanged::closed;
        }
    }
    return Exchanged::done;
}

Exchanged receiveExactly(int fd, std::size_t size, std::string& into, Deadline deadline)
{
    const std::size_t start = into.size();
    // Grown first so recv writes in place, then cut to what came on failure: 4 bytes held, 10
    // wanted and 3 received leave 7.
    into.resize(start + size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::recv(fd, into.data() + start + got, size - got, MSG_DONTWAIT);
        if (read > 0) {
            got += static_cast<std::size_t>(read);
        } else if (read < 0 && errno == EINTR) {
            continue;
        } else if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline)) {
                into.resize(start + got);
                return Exchanged::late;
            }
        } else {
            // A recv of 0, the peer's orderly close, ends here too.
            into.resize(start + got);
            return Exchanged::closed;
        }
    }
    return Exchanged::done;
}

bool hungUp(int fd)
{
    // POLLRDHUP has to be asked for; poll reports the other three unasked.
    pollfd watched{fd, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void waitForHangUp(int fd)
{
    pollfd watched{fd, POLLRDHUP, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

std::string pathInHeldFolder(int folderFd, const std::string& name)
{
    return ownDescriptorPath(folderFd) + "/" + name;
}

void failWritesToClosedConnectionsOnThisThread()
{
    // A blocked SIGPIPE stays pending on this thread and goes with it; the write says EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace OrletCore::platform
