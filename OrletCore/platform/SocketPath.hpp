#pragma once

#include <cstddef>
#include <string>

namespace OrletCore::platform {

// The most bytes a local socket's path may have: the room in its address less the closing zero.
std::size_t socketPathLimit();

// Whether a local socket lies at the path itself (a symbolic link there is not followed).
bool isSocketAt(const std::string& path);

// Whether something listens on the local socket at `path`: a connection is made and closed at
// once, without waiting for the other end. A listener whose queue is full counts as listening; a
// path longer than a socket's address takes reaches nothing.
bool listensAt(const std::string& path);

// A path to `name` inside the folder held open at `folderFd` (see `holdFolder`), through the
// process's view of its own descriptors: as short as a socket's address needs, however long the
// folder's own path. It means that folder only in this process, while the descriptor is open.
std::string pathInHeldFolder(int folderFd, const std::string& name);

} // namespace OrletCore::platform
