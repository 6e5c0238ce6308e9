#include "OrletCore/platform/FreedesktopTrash.hpp"

#include "OrletCore/platform/FolderWithoutLinks.hpp"

#include "OrletCore/paths/PathComponents.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

FreedesktopTrash::Result failure(std::error_code error)
{
    std::string description = error == std::errc::too_many_symbolic_link_levels
                                  ? std::string(FreedesktopTrash::symlinkOnTheWay)
                                  : error.message();
    return {std::nullopt, error, std::move(description)};
}

FreedesktopTrash::Result failure(std::errc error)
{
    return failure(std::make_error_code(error));
}

FreedesktopTrash::Result notTheChecked()
{
    return {std::nullopt, errorFrom(ESTALE),
            std::string(FreedesktopTrash::notTheCheckedItem)};
}

// mkdir -p with 0700 for every folder it makes.
std::error_code makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
        if (slash == std::string::npos) return {};
    }
}

// The Trash's own folder, made when missing.
std::error_code openBase(const std::string& path, FileDescriptor& out)
{
    out.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (out) return {};
    if (errno != ENOENT) return lastError();
    if (const std::error_code failed = makeFolders(path)) return failed;
    out.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return out ? std::error_code{} : lastError();
}

// "files" or "info" inside it, made when missing; never a link.
std::error_code openSubfolder(int base, const char* name, FileDescriptor& out)
{
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    out.reset(::openat(base, name, flags));
    if (out) return {};
    if (errno != ENOENT) return lastError();
    if (::mkdirat(base, name, 0700) != 0 && errno != EEXIST) return lastError();
    out.reset(::openat(base, name, flags));
    return out ? std::error_code{} : lastError();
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
    if (!path.starts_with('/')) return std::nullopt;
    std::string name(PathComponents::lastComponent(path));
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::pair{PathComponents::parent(path), std::move(name)};
}

} // namespace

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
    const auto split = folderAndName(location);
    if (!split) return failure(std::errc::invalid_argument);
    const auto& [parent, name] = *split;

    const platform::Result<FileDescriptor> folder = openFolderWithoutLinks(parent);
    if (!folder) return failure(folder.error());

    struct stat item{};
    if (::fstatat(folder->get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return failure(lastError());
    const Identity found{static_cast<std::uint64_t>(item.st_dev), static_cast<std::uint64_t>(item.st_ino)};
    const Identity wanted = expected.value_or(found);
    const auto isWanted = [&](const struct stat& info) {
        return static_cast<std::uint64_t>(info.st_dev) == wanted.device &&
               static_cast<std::uint64_t>(info.st_ino) == wanted.inode;
    };
    if (!isWanted(item)) return notTheChecked();

    FileDescriptor base, files, info;
    if (const std::error_code failed = openBase(folder_.base, base)) return failure(failed);
    if (const std::error_code failed = openSubfolder(base.get(), "files", files)) return failure(failed);
    if (const std::error_code failed = openSubfolder(base.get(), "info", info)) return failure(failed);

    struct stat filesInfo{};
    if (::fstat(files.get(), &filesInfo) != 0) return failure(lastError());
    if (filesInfo.st_dev != item.st_dev) return failure(std::errc::cross_device_link); // never copied

    const std::string text = infoText(PathComponents::trimmed(location), deletedAt);
    const bool isDirectory = S_ISDIR(item.st_mode);
    for (unsigned attempt = 1; attempt <= maxAttempts; ++attempt) {
        const std::string candidate = candidateName(name, attempt, isDirectory);
        const std::string infoName = candidate + ".trashinfo";
        FileDescriptor reserved(
            ::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!reserved) {
            if (errno == EEXIST) continue;
            return failure(lastError());
        }
        const std::error_code written = writeAll(reserved.get(), text);
        reserved.reset();
        if (written) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return failure(written);
        }

        // Right before the rename: the entry must still be the item that was checked.
        struct stat now{};
        std::error_code failed;
        bool changed = false;
        if (::fstatat(folder->get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) failed = lastError();
        else if (!isWanted(now)) changed = true;
        else if (::renameat2(folder->get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0)
            return {PathComponents::appending(folder_.files, candidate), {}, {}};
        else failed = lastError();

        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (changed || failed == errorFrom(ESTALE)) return notTheChecked();
        if (failed == std::errc::file_exists) continue; // an item without an info file holds the name
        return failure(failed);
    }
    return failure(std::errc::file_exists);
}

FreedesktopTrash::Result FreedesktopTrash::moveOutOfTrash(const std::string& trashedPath,
                                                          const std::string& destination)
{
    const auto from = folderAndName(trashedPath);
    const auto to = folderAndName(destination);
    if (!from || !to) return failure(std::errc::invalid_argument);

    const FileDescriptor fromFolder(::open(from->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fromFolder) return failure(lastError());
    const platform::Result<FileDescriptor> toFolder = openFolderWithoutLinks(to->first);
    if (!toFolder) return failure(toFolder.error());

    // A file system that cannot rename without replacing answers EINVAL; a plain rename is never
    // tried instead.
    if (::renameat2(fromFolder.get(), from->second.c_str(), toFolder->get(), to->second.c_str(), RENAME_NOREPLACE) != 0)
        return failure(lastError());

    // The info file sits in info/ beside the files/ folder the item was in: reached from that very
    // folder, so it is the one that described this item. A failure here leaves a stale info file
    // behind, which describes nothing; the item itself is back.
    if (PathComponents::lastComponent(from->first) == "files") {
        const FileDescriptor info(::openat(fromFolder.get(), "../info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (info) ::unlinkat(info.get(), (from->second + ".trashinfo").c_str(), 0);
    }
    return {destination, {}, {}};
}

} // namespace OrletCore::platform
