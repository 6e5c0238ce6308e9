#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/Result.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace OrletCore::platform {

// The most bytes a local socket's path may have: the room in its address less the closing zero.
std::size_t socketPathLimit();

// Whether a local socket lies at the path itself (a symbolic link there is not followed).
bool isSocketAt(const std::string& path);

// Whether something listens on the local socket at `path`: a connection is made and closed at
// once, without waiting for the other end. A listener whose queue is full counts as listening; a
// path longer than a socket's address takes reaches nothing.
bool listensAt(const std::string& path);

// A connection to the local socket at `path`, made without waiting for the other end to take it:
// a listener takes it into its queue at once. Fails with what connect gives, EAGAIN when the queue
// is full (something listens, and takes no one), ENAMETOOLONG for a path longer than a socket's
// address takes.
Result<FileDescriptor> connectLocal(const std::string& path);

// What a step of an exchange on a connected local socket came to.
enum class Exchanged {
    done,
    closed, // the other end closed the connection, or it failed
    late,   // the deadline passed first
};
using Deadline = std::chrono::steady_clock::time_point;

// Writes all of `bytes`, waiting no later than `deadline` for room.
Exchanged sendAll(int fd, std::string_view bytes, Deadline deadline);
// Reads exactly `size` bytes, no more, onto the end of `into`, waiting no later than `deadline`.
Exchanged receiveExactly(int fd, std::size_t size, std::string& into, Deadline deadline);

// Whether the other end of a connected socket has hung up (or the connection failed), asked at once.
bool hungUp(int fd);
// Waits, without limit, until the other end of a connected socket hangs up or the connection fails.
void waitForHangUp(int fd);

// Makes a write to a connection whose other end has gone fail with EPIPE on the calling thread,
// rather than end the process with SIGPIPE, for code that writes with plain write() or writev(),
// such as a client library. The thread's own: other threads, and programs it starts, keep theirs.
void failWritesToClosedConnectionsOnThisThread();

// A path to `name` inside the folder held open at `folderFd` (see `holdFolder`), through the
// process's view of its own descriptors: as short as a socket's address needs, however long the
// folder's own path. It means that folder only in this process, while the descriptor is open.
std::string pathInHeldFolder(int folderFd, const std::string& name);

} // namespace OrletCore::platform
