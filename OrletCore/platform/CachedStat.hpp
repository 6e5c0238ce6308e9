#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore::platform {

// What the kernel already knows of a path. Used for paths that another process names: the call
// takes the attributes the kernel holds (AT_STATX_DONT_SYNC), so a file on a remote or stalled
// file system does not make the caller wait for fresh ones, and it never triggers an automount.
struct CachedStatus {
    std::uint64_t device = 0; // the same encoding as st_dev from lstat
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;   // file type and permission bits
    std::uint64_t linkCount = 0;

    bool isDirectory() const;
    bool isSymlink() const;
};

// The status of `path`, relative to the open folder `dirFd`, or to the working folder when no
// folder is given. `followLink` decides whether a symbolic link in the last component is followed.
Result<CachedStatus> cachedStatus(int dirFd, const std::string& path, bool followLink);
Result<CachedStatus> cachedStatus(const std::string& path, bool followLink);

// The target of the symbolic link `path` relative to `dirFd` (or the working folder), whole,
// however long.
Result<std::string> readLink(int dirFd, const std::string& path);
Result<std::string> readLink(const std::string& path);

// A device number from its major and minor numbers, in the encoding st_dev has.
std::uint64_t deviceNumber(unsigned major, unsigned minor);

// Resolves an absolute path like the platform's realpath (every link, "." and ".." resolved,
// every component must exist), but examines each component with `cachedStatus`. Nothing when a
// component is missing, a link loops, or the path is not absolute.
//
// With `outsideProcessTable`, a path that is or leads into the process table ("/proc", and the
// links into it such as /dev/fd/N and /dev/stdin) resolves to nothing: its links name the objects
// of whichever process follows them, so a path that another process named must not be resolved
// through them in the caller's own context.
std::optional<std::string> cachedRealpath(const std::string& path, bool outsideProcessTable = false);

} // namespace OrletCore::platform
