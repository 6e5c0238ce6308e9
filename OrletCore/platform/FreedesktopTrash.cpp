#include "OrletCore/platform/FreedesktopTrash.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

namespace OrletCore::platform {
namespace {

// Tries before a move gives up on finding a free name.
constexpr unsigned maxAttempts = 100'000;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

FreedesktopTrash::Result failure(int error)
{
    std::string description = error == ELOOP ? std::string(FreedesktopTrash::symlinkOnTheWay)
                                             : std::system_category().message(error);
    return {std::nullopt, error, std::move(description)};
}

// mkdir -p with 0700 for every folder it makes.
int makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) return 0;
    }
}

// The Trash's own folder, made when missing.
int openBase(const std::string& path, Fd& out)
{
    out = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (out.ok()) return 0;
    if (errno != ENOENT) return errno;
    if (const int error = makeFolders(path)) return error;
    out = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return out.ok() ? 0 : errno;
}

// "files" or "info" inside it, made when missing; never a link.
int openSubfolder(int base, const char* name, Fd& out)
{
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    out = Fd(::openat(base, name, flags));
    if (out.ok()) return 0;
    if (errno != ENOENT) return errno;
    if (::mkdirat(base, name, 0700) != 0 && errno != EEXIST) return errno;
    out = Fd(::openat(base, name, flags));
    return out.ok() ? 0 : errno;
}

int writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void appendNumber(std::string& out, long value, int width)
{
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    for (auto digits = end - buffer; digits < width; ++digits) out += '0';
    out.append(buffer, end);
}

// An absolute location split into its folder and its last name; nothing for a relative path or
// a name that cannot be renamed ("", ".", "..").
std::optional<std::pair<std::string, std::string>> folderAndName(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    if (!path.starts_with('/')) return std::nullopt;
    const std::size_t slash = path.rfind('/');
    std::string name(path.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::pair{slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::move(name)};
}

} // namespace

int openFolderComponentByComponent(const std::string& path)
{
    if (!path.starts_with('/')) return -EINVAL;
    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.ok()) return -errno;
    std::size_t i = 1;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return -EINVAL; // a real path never holds one
        Fd next(::openat(current.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok()) return -errno;
        struct stat info{};
        if (::fstat(next.get(), &info) != 0) return -errno;
        // With O_PATH and O_NOFOLLOW a link opens as itself, so it can be told apart.
        if (S_ISLNK(info.st_mode)) return -ELOOP;
        if (!S_ISDIR(info.st_mode)) return -ENOTDIR;
        current = std::move(next);
    }
    return current.release();
}

int openFolderWithoutLinks(const std::string& path)
{
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Kernels before 5.6 lack the call; some sandboxes forbid calls they do not know.
    if (errno != ENOSYS && errno != EPERM) return -errno;
    return openFolderComponentByComponent(path);
}

std::string FreedesktopTrash::percentEncoded(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

std::string FreedesktopTrash::infoText(std::string_view path, std::chrono::system_clock::time_point deletedAt)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(deletedAt));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::string text = "[Trash Info]\nPath=" + percentEncoded(path) + "\nDeletionDate=";
    appendNumber(text, local.tm_year + 1900L, 4);
    text += '-';
    appendNumber(text, local.tm_mon + 1, 2);
    text += '-';
    appendNumber(text, local.tm_mday, 2);
    text += 'T';
    appendNumber(text, local.tm_hour, 2);
    text += ':';
    appendNumber(text, local.tm_min, 2);
    text += ':';
    appendNumber(text, local.tm_sec, 2);
    text += '\n';
    return text;
}

std::string FreedesktopTrash::candidateName(std::string_view name, unsigned attempt, bool isDirectory)
{
    std::string suffix;
    if (attempt > 1) {
        suffix = " ";
        appendNumber(suffix, static_cast<long>(attempt), 1);
    }
    std::string_view stem = name, extension;
    if (!isDirectory) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= maxNameBytes / 4) {
            stem = name.substr(0, dot);
            extension = name.substr(dot);
        }
    }
    const std::size_t budget = maxNameBytes - suffix.size() - extension.size();
    if (stem.size() > budget) {
        std::size_t cut = budget;
        // Never end inside a multi-byte sequence (at most three continuation bytes follow a lead).
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80; ++back)
            --cut;
        stem = stem.substr(0, cut);
    }
    std::string result(stem);
    result += suffix;
    result += extension;
    return result;
}

FreedesktopTrash::Result FreedesktopTrash::moveToTrash(const std::string& location,
                                                       const std::optional<Identity>& expected,
                                                       std::chrono::system_clock::time_point deletedAt) const
{
    std::string_view path = location;
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    if (!path.starts_with('/')) return failure(EINVAL);
    const std::size_t slash = path.rfind('/');
    const std::string name(path.substr(slash + 1));
    const std::string parent = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
    if (name.empty() || name == "." || name == "..") return failure(EINVAL);

    const int folderFd = openFolderWithoutLinks(parent);
    if (folderFd < 0) return failure(-folderFd);
    const Fd folder(folderFd);

    struct stat item{};
    if (::fstatat(folder.get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno);
    const Identity found{static_cast<std::uint64_t>(item.st_dev), static_cast<std::uint64_t>(item.st_ino)};
    const Identity wanted = expected.value_or(found);
    const auto isWanted = [&](const struct stat& info) {
        return static_cast<std::uint64_t>(info.st_dev) == wanted.device &&
               static_cast<std::uint64_t>(info.st_ino) == wanted.inode;
    };
    if (!isWanted(item)) return {std::nullopt, ESTALE, std::string(notTheCheckedItem)};

    Fd base, files, info;
    if (const int error = openBase(folder_.base, base)) return failure(error);
    if (const int error = openSubfolder(base.get(), "files", files)) return failure(error);
    if (const int error = openSubfolder(base.get(), "info", info)) return failure(error);

    struct stat filesInfo{};
    if (::fstat(files.get(), &filesInfo) != 0) return failure(errno);
    if (filesInfo.st_dev != item.st_dev) return failure(EXDEV); // never copied

    const std::string text = infoText(path, deletedAt);
    const bool isDirectory = S_ISDIR(item.st_mode);
    for (unsigned attempt = 1; attempt <= maxAttempts; ++attempt) {
        const std::string candidate = candidateName(name, attempt, isDirectory);
        const std::string infoName = candidate + ".trashinfo";
        Fd reserved(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!reserved.ok()) {
            if (errno == EEXIST) continue;
            return failure(errno);
        }
        const int writeError = writeAll(reserved.get(), text);
        reserved = Fd();
        if (writeError != 0) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return failure(writeError);
        }

        // Right before the rename: the entry must still be the item that was checked.
        struct stat now{};
        int error = 0;
        if (::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
        else if (!isWanted(now)) error = ESTALE;
        else if (::renameat2(folder.get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0)
            return {folder_.files + "/" + candidate, 0, {}};
        else error = errno;

        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (error == EEXIST) continue; // an item without an info file holds the name
        if (error == ESTALE) return {std::nullopt, ESTALE, std::string(notTheCheckedItem)};
        return failure(error);
    }
    return failure(EEXIST);
}

FreedesktopTrash::Result FreedesktopTrash::moveOutOfTrash(const std::string& trashedPath,
                                                          const std::string& destination)
{
    const auto from = folderAndName(trashedPath);
    const auto to = folderAndName(destination);
    if (!from || !to) return failure(EINVAL);

    const Fd fromFolder(::open(from->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fromFolder.ok()) return failure(errno);
    const int toFd = openFolderWithoutLinks(to->first);
    if (toFd < 0) return failure(-toFd);
    const Fd toFolder(toFd);

    // A file system that cannot rename without replacing answers EINVAL; a plain rename is never
    // tried instead.
    if (::renameat2(fromFolder.get(), from->second.c_str(), toFolder.get(), to->second.c_str(), RENAME_NOREPLACE) != 0)
        return failure(errno);

    // The info file sits in info/ beside the files/ folder the item was in: reached from that very
    // folder, so it is the one that described this item. A failure here leaves a stale info file
    // behind, which describes nothing; the item itself is back.
    const std::size_t slash = from->first.rfind('/');
    if (std::string_view(from->first).substr(slash + 1) == "files") {
        const Fd info(::openat(fromFolder.get(), "../info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (info.ok()) ::unlinkat(info.get(), (from->second + ".trashinfo").c_str(), 0);
    }
    return {destination, 0, {}};
}

} // namespace OrletCore::platform
