#pragma once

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

    bool isDirectory() const;
    bool isSymlink() const;
};

// The status of `path`, relative to the open folder `dirFd` (or AT_FDCWD). `followLink` decides
// whether a symbolic link in the last component is followed. On failure, nothing, with the error
// number in `error` when given.
std::optional<CachedStatus> cachedStatus(int dirFd, const std::string& path, bool followLink,
                                         int* error = nullptr);

// The target of the symbolic link `path` relative to `dirFd`, whole, however long. On failure,
// nothing, with the error number in `error` when given.
std::optional<std::string> readLink(int dirFd, const std::string& path, int* error = nullptr);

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
