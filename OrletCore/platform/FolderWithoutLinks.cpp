#include "OrletCore/platform/FolderWithoutLinks.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace OrletCore::platform {
namespace {

int accessFlags(FolderAccess access)
{
    return (access == FolderAccess::listing ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
}

// Opens `name` inside the folder `at`, failing when it is a link or not a folder.
Result<FileDescriptor> openStep(int at, const char* name, FolderAccess access)
{
    if (access == FolderAccess::listing) {
        // O_NOFOLLOW with O_DIRECTORY makes a link fail like anything else that is not a folder.
        FileDescriptor fd(::openat(at, name, accessFlags(access) | O_NOFOLLOW));
        if (fd) return fd;
        const std::error_code error = lastError();
        struct stat info{};
        if (error == std::errc::not_a_directory && ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode))
            return std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return error;
    }
    FileDescriptor fd(::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return lastError();
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    // With O_PATH and O_NOFOLLOW a link opens as itself, so it can be told apart.
    if (S_ISLNK(info.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return fd;
}

// The components of a path, empty ones and "." left out; nothing when one is "..".
std::optional<std::vector<std::string>> componentsOf(std::string_view path)
{
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t slash = std::min(path.find('/', i), path.size());
        const std::string_view part = path.substr(i, slash - i);
        i = slash + 1;
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
    }
    return parts;
}

// Opens `parts` one inside the other, starting in the open folder `start`, none through a link.
// Only the last needs more than O_PATH: the folders on the way need only be searchable.
Result<FileDescriptor> descend(int start, const std::vector<std::string>& parts, FolderAccess access)
{
    if (parts.empty()) {
        FileDescriptor fd(::openat(start, ".", accessFlags(access)));
        if (!fd) return lastError();
        return fd;
    }
    FileDescriptor current;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Result<FileDescriptor> next = openStep(k == 0 ? start : current.get(), parts[k].c_str(),
                                               k + 1 == parts.size() ? access : FolderAccess::locating);
        if (!next) return next.error();
        current = std::move(*next);
    }
    return current;
}

// openat2 with links refused, from `at`; nothing when the kernel lacks the call or refuses it
// for a reason the steps one at a time do not have.
std::optional<Result<FileDescriptor>> openWithoutLinks(int at, const std::string& path, FolderAccess access,
                                                       std::uint64_t resolve)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(accessFlags(access));
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | resolve;
    const long fd = ::syscall(SYS_openat2, at, path.c_str(), &how, sizeof how);
    if (fd >= 0) return Result<FileDescriptor>(FileDescriptor(static_cast<int>(fd)));
    // Kernels before 5.6 lack the call; some sandboxes forbid calls they do not know.
    if (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG) return Result<FileDescriptor>(lastError());
    return std::nullopt;
}

} // namespace

Result<FileDescriptor> openFolderComponentByComponent(const std::string& path, FolderAccess access)
{
    if (!path.starts_with('/')) return std::make_error_code(std::errc::invalid_argument);
    const std::optional<std::vector<std::string>> parts = componentsOf(path);
    if (!parts) return std::make_error_code(std::errc::invalid_argument); // a real path never holds ".."
    FileDescriptor root(::open("/", accessFlags(parts->empty() ? access : FolderAccess::locating)));
    if (!root) return lastError();
    if (parts->empty()) return root;
    return descend(root.get(), *parts, access);
}

Result<FileDescriptor> openFolderBelow(int base, const std::string& relative, FolderAccess access)
{
    const std::optional<std::vector<std::string>> parts = componentsOf(relative);
    if (relative.starts_with('/') || !parts) return std::make_error_code(std::errc::invalid_argument);
    if (auto opened = openWithoutLinks(base, relative.empty() ? "." : relative, access, RESOLVE_BENEATH))
        return std::move(*opened);
    return descend(base, *parts, access);
}

Result<FileDescriptor> openFolderWithoutLinks(const std::string& path, FolderAccess access)
{
    if (auto opened = openWithoutLinks(AT_FDCWD, path, access, 0)) return std::move(*opened);
    return openFolderComponentByComponent(path, access);
}

} // namespace OrletCore::platform
