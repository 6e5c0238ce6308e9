/*
 * Looks up what the kernel holds about a path, and resolves absolute paths on top of that. The
 * walk keeps a stack of names still to visit: it examines the top one without following it, then
 * either adds it to the resolved prefix or, for a link, puts the names of the target on the same
 * stack. The functions share no state; a failed system call is an error from the lookups but an
 * empty answer from the walk.
 */
#include "OrletCore/platform/CachedStat.hpp"

#include "OrletCore/platform/ProcessTable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace OrletCore::platform {
namespace {

constexpr int maxLinksFollowed = 40; // the kernel's own limit

// Splits a path at "/" into its non-empty components, last component first, so that a stack of
// components still to visit can take the components of a link's target on top.
void pushComponentsReversed(std::string_view path, std::vector<std::string>& stack)
{
    // For "a//b/" this pushes "b" and then "a": the empty pieces around the slashes are skipped,
    // and "a" ends on top.
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > start) stack.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        end = slash;
    }
}

} // namespace

bool CachedStatus::isDirectory() const
{
    return S_ISDIR(mode);
}

bool CachedStatus::isSymlink() const
{
    return S_ISLNK(mode);
}

std::uint64_t deviceNumber(unsigned major, unsigned minor)
{
    return static_cast<std::uint64_t>(makedev(major, minor));
}

Result<CachedStatus> cachedStatus(int dirFd, const std::string& path, bool followLink)
{
    int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    if (!followLink) flags |= AT_SYMLINK_NOFOLLOW;
    struct statx info{};
    if (::statx(dirFd, path.c_str(), flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK, &info) != 0)
        return lastError();
    CachedStatus status;
    status.device = deviceNumber(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.mode = info.stx_mode;
    // The mask tells whether the file system reported a link count; 0 stands for none reported.
    status.linkCount = (info.stx_mask & STATX_NLINK) ? info.stx_nlink : 0;
    return status;
}

Result<CachedStatus> cachedStatus(const std::string& path, bool followLink)
{
    return cachedStatus(AT_FDCWD, path, followLink);
}

Result<std::string> readLink(int dirFd, const std::string& path)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dirFd, path.c_str(), target.data(), target.size());
        if (n < 0) return lastError();
        // readlinkat cuts a long target without an error, so a full buffer may hold only part: a
        // target of exactly 256 bytes is read again with room for 1024.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        if (target.size() >= (1u << 20)) return errorFrom(ENAMETOOLONG); // no link target is this long
        target.resize(target.size() * 4);
    }
}

Result<std::string> readLink(const std::string& path)
{
    return readLink(AT_FDCWD, path);
}

std::optional<std::string> cachedRealpath(const std::string& path, bool outsideProcessTable)
{
    if (!path.starts_with('/')) return std::nullopt;
    std::vector<std::string> pending;
    pushComponentsReversed(path, pending);
    // Splitting drops a trailing slash, so its demand for a folder is remembered for the check at
    // the end.
    const bool wantsDirectory = path.ends_with('/') && path.size() > 1;

    std::string resolved; // "" stands for the root
    bool lastWasDirectory = true;
    int linksFollowed = 0;
    while (!pending.empty()) {
        std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            // The prefix holds no links, so cutting its last name gives the true parent: "/a/b"
            // becomes "/a", "/a" becomes "", and the root stays "".
            resolved.resize(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/'));
            continue;
        }
        const std::string candidate = resolved + "/" + component;
        // Tested for each candidate, so a link that leads into the table is caught too, before
        // anything in it is examined.
        if (outsideProcessTable && (candidate == processTableRoot ||
                                    candidate.starts_with(std::string(processTableRoot) + "/")))
            return std::nullopt;
        const auto status = cachedStatus(AT_FDCWD, candidate, false);
        if (!status) return std::nullopt;
        if (status->isSymlink()) {
            if (++linksFollowed > maxLinksFollowed) return std::nullopt;
            const auto target = readLink(AT_FDCWD, candidate);
            if (!target || target->empty()) return std::nullopt;
            // A relative target goes on from the folder that holds the link, whose own name was
            // not added: in "/a/l/x" with l pointing to "../b", the prefix "/a" becomes "", then
            // "/b", then "/b/x".
            if (target->starts_with('/')) resolved.clear();
            pushComponentsReversed(*target, pending);
            continue;
        }
        // Only a folder can have components below it, ".." included.
        if (!pending.empty() && !status->isDirectory()) return std::nullopt;
        lastWasDirectory = status->isDirectory();
        resolved = candidate;
    }
    if (wantsDirectory && !lastWasDirectory) return std::nullopt;
    return resolved.empty() ? std::string("/") : resolved;
}

} // namespace OrletCore::platform
