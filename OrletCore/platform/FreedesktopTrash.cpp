#include "OrletCore/platform/FreedesktopTrash.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FolderWithoutLinks.hpp"
#include "OrletCore/platform/PrivateToUser.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The Trash's own folder, made when missing; never a link (a link opens as itself and fails the
// check of what it is).
std::error_code openBase(const std::string& path, FileDescriptor& out)
{
    out.reset(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (out) return {};
    if (errno != ENOENT) return lastError();
    if (const std::error_code failed = makeFolders(path)) return failed;
    out.reset(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return out ? std::error_code{} : lastError();
}

// "files" or "info" inside it, made when missing; never a link.
std::error_code openSubfolder(int base, const char* name, FileDescriptor& out)
{
    const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    out.reset(::openat(base, name, flags));
    if (out) return {};
    if (errno != ENOENT) return lastError();
    if (::mkdirat(base, name, 0700) != 0 && errno != EEXIST) return lastError();
    out.reset(::openat(base, name, flags));
    return out ? std::error_code{} : lastError();
}

constexpr std::string_view trashLabel = "The Trash folder";

// Why the Trash's own folder, open at `baseFd`, must not be used, or nothing.
std::optional<std::string> untrustedBase(const std::string& base, int baseFd)
{
    return trustProblemOfOpen(trashLabel, base, baseFd);
}

// Why its files/ and info/ must not be used, or nothing.
std::optional<std::string> untrustedSubfolders(const std::string& base, int filesFd, int infoFd)
{
    if (auto problem = trustProblemOfOpen(trashLabel, base + "/files", filesFd)) return problem;
    return trustProblemOfOpen(trashLabel, base + "/info", infoFd);
}

FreedesktopTrash::Result refused(std::string sentence)
{
    return {std::nullopt, std::make_error_code(std::errc::operation_not_permitted), std::move(sentence)};
}

// Writes an info file complete and flushed before it gets its name: it is made without a name
// (O_TMPFILE) and linked to `name`, which fails with EEXIST when the name is taken. So a process
// killed on the way leaves no empty or half-written NAME.trashinfo. Where a file system cannot
// make a file without a name, a hidden temporary name is used and removed after the link.
// A file without a name, written in full and flushed; nothing when the folder cannot hold one,
// an error when writing it failed.
Result<FileDescriptor> unnamedFile(int info, std::string_view text)
{
    FileDescriptor unnamed(::openat(info, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!unnamed) return lastError();
    if (const std::error_code failed = writeAll(unnamed.get(), text)) return failed;
    if (::fsync(unnamed.get()) != 0) return lastError();
    return unnamed;
}

bool cannotHoldUnnamed(std::error_code error)
{
    return error == std::errc::operation_not_supported || error == std::errc::is_a_directory ||
           error == std::errc::invalid_argument;
}

// Gives a file without a name the name `name` in `info`; fails with EEXIST when the name is taken.
std::error_code linkUnnamed(const FileDescriptor& unnamed, int info, const std::string& name)
{
    const std::string self = ownDescriptorPath(unnamed.get());
    if (::linkat(AT_FDCWD, self.c_str(), info, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    return lastError();
}

std::error_code writeInfoFile(int info, const std::string& name, std::string_view text,
                              const FileDescriptor* prepared)
{
    // A file prepared elsewhere may lie on another file system, or have had its name already;
    // either way the link fails and the file is written here.
    if (prepared) {
        const std::error_code linked = linkUnnamed(*prepared, info, name);
        if (!linked || linked == std::errc::file_exists) return linked;
    }
    const Result<FileDescriptor> unnamed = unnamedFile(info, text);
    if (unnamed) {
        const std::error_code linked = linkUnnamed(*unnamed, info, name);
        if (linked != std::errc::no_such_file_or_directory) return linked; // ENOENT: no process file system
    } else if (!cannotHoldUnnamed(unnamed.error())) {
        return unnamed.error();
    }

    const std::string temporary = ".orlet-" + randomUuid() + ".tmp";
    FileDescriptor named(::openat(info, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!named) return lastError();
    std::error_code failed = writeAll(named.get(), text);
    if (!failed && ::fsync(named.get()) != 0) failed = lastError();
    if (!failed && ::linkat(info, temporary.c_str(), info, name.c_str(), 0) != 0) failed = lastError();
    ::unlinkat(info, temporary.c_str(), 0);
    return failed;
}

// YYYY-MM-DDThh:mm:ss in local time.
std::optional<std::chrono::system_clock::time_point> localDate(std::string_view text)
{
    std::tm local{};
    char tail = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &tail) != 6)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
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

std::optional<FreedesktopTrash::PreparedInfo> FreedesktopTrash::prepareInfo(const std::string& location,
                                                                           std::chrono::system_clock::time_point deletedAt) const
{
    if (!folderAndName(location)) return std::nullopt;
    const FileDescriptor base(::open(folder_.base.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!base) return std::nullopt;
    const FileDescriptor info(::openat(base.get(), "info", O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!info) return std::nullopt;
    std::string path(PathComponents::trimmed(location));
    platform::Result<FileDescriptor> unnamed = unnamedFile(info.get(), infoText(path, deletedAt));
    if (!unnamed) return std::nullopt;
    return PreparedInfo(std::move(path), std::move(*unnamed));
}

FreedesktopTrash::Result FreedesktopTrash::moveToTrash(const std::string& location,
                                                       const std::optional<Identity>& expected,
                                                       std::chrono::system_clock::time_point deletedAt,
                                                       const BeforeRename& beforeRename,
                                                       const PreparedInfo* prepared) const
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
    if (auto problem = untrustedBase(folder_.base, base.get())) return refused(std::move(*problem));
    if (const std::error_code failed = openSubfolder(base.get(), "files", files)) return failure(failed);
    if (const std::error_code failed = openSubfolder(base.get(), "info", info)) return failure(failed);
    if (auto problem = untrustedSubfolders(folder_.base, files.get(), info.get())) return refused(std::move(*problem));

    struct stat filesInfo{};
    if (::fstat(files.get(), &filesInfo) != 0) return failure(lastError());
    if (filesInfo.st_dev != item.st_dev) return failure(std::errc::cross_device_link); // never copied

    const std::string trimmed(PathComponents::trimmed(location));
    const std::string text = infoText(trimmed, deletedAt);
    const FileDescriptor* ready = prepared && prepared->path() == trimmed ? &prepared->file_ : nullptr;
    const bool isDirectory = S_ISDIR(item.st_mode);
    for (unsigned attempt = 1; attempt <= maxAttempts; ++attempt) {
        const std::string candidate = candidateName(name, attempt, isDirectory);
        const std::string infoName = candidate + ".trashinfo";
        if (const std::error_code reserved = writeInfoFile(info.get(), infoName, text, ready)) {
            if (reserved == std::errc::file_exists) continue;
            return failure(reserved);
        }

        // Right before the rename: the entry must still be the item that was checked.
        struct stat now{};
        std::error_code failed;
        bool changed = false;
        bool foreign = false;
        if (::fstatat(folder->get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) failed = lastError();
        else if (!isWanted(now)) changed = true;
        else {
            if (beforeRename) beforeRename();
            if (::renameat2(folder->get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
                failed = lastError();
            } else {
                // What arrived must be that item too. Something swapped in between the check and
                // the rename goes straight back where it came from, never replacing anything
                // there; if it cannot, it keeps its info file, which tells where it came from.
                struct stat arrived{};
                if (::fstatat(files.get(), candidate.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) == 0 && isWanted(arrived))
                    return {PathComponents::appending(folder_.files, candidate), {}, {}};
                if (::renameat2(files.get(), candidate.c_str(), folder->get(), name.c_str(), RENAME_NOREPLACE) != 0) {
                    FreedesktopTrash::Result stuck = notTheChecked();
                    stuck.foreignItemMoved = true;
                    return stuck;
                }
                foreign = true;
            }
        }

        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (foreign) {
            FreedesktopTrash::Result sentBack = notTheChecked();
            sentBack.foreignItemMoved = true;
            return sentBack;
        }
        if (changed || failed == errorFrom(ESTALE)) return notTheChecked();
        if (failed == std::errc::file_exists) continue; // an item without an info file holds the name
        // A file system that cannot rename without replacing (a FUSE file system whose daemon
        // knows no such rename) refuses the rename with EINVAL, as the kernel refuses moving a
        // folder into itself, here one that holds the Trash. Nothing moved and nothing was
        // replaced. No other way is taken: a plain rename would replace an item that took the
        // name in between, and a link to the new name and an unlink of the old, which replace
        // nothing, would delete outright, not move, whatever took the old name in the moment
        // between the two; a folder cannot be linked at all.
        if (failed == std::errc::invalid_argument && !(isDirectory && folder_.files.starts_with(trimmed + "/"))) {
            FreedesktopTrash::Result refusedRename = failure(failed);
            refusedRename.description = std::string(FreedesktopTrash::cannotRenameWithoutReplacing);
            return refusedRename;
        }
        return failure(failed);
    }
    return failure(std::errc::file_exists);
}

FreedesktopTrash::Result FreedesktopTrash::moveOutOfTrash(const std::string& trashedPath,
                                                          const std::string& destination, const Identity& expected,
                                                          const BeforeRename& beforeRename)
{
    const auto from = folderAndName(trashedPath);
    const auto to = folderAndName(destination);
    if (!from || !to) return failure(std::errc::invalid_argument);

    // The Trash the item lies in: its files/ folder, and the Trash folder and info/ beside it when
    // the item lies in files/ (the info file is removed from there afterwards). Neither is a link.
    const bool inFilesFolder = PathComponents::lastComponent(from->first) == "files";
    FileDescriptor base, fromFolder, info;
    const std::string basePath = PathComponents::parent(from->first);
    if (inFilesFolder) {
        base.reset(::open(basePath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!base) return failure(lastError());
        if (auto problem = untrustedBase(basePath, base.get())) return refused(std::move(*problem));
        fromFolder.reset(::openat(base.get(), "files", O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fromFolder) return failure(lastError());
        info.reset(::openat(base.get(), "info", O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!info) return failure(lastError());
        if (auto problem = untrustedSubfolders(basePath, fromFolder.get(), info.get())) return refused(std::move(*problem));
    } else {
        fromFolder.reset(::open(from->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fromFolder) return failure(lastError());
    }
    const platform::Result<FileDescriptor> toFolder = openFolderWithoutLinks(to->first);
    if (!toFolder) return failure(toFolder.error());

    const auto isExpected = [&](int folder, const std::string& name) {
        struct stat info{};
        return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               static_cast<std::uint64_t>(info.st_dev) == expected.device &&
               static_cast<std::uint64_t>(info.st_ino) == expected.inode;
    };
    // Right before the rename, through the open Trash folder: the entry is still the item.
    if (!isExpected(fromFolder.get(), from->second)) return notTheChecked();
    if (beforeRename) beforeRename();
    // A file system that cannot rename without replacing answers EINVAL; a plain rename is never
    // tried instead.
    if (::renameat2(fromFolder.get(), from->second.c_str(), toFolder->get(), to->second.c_str(), RENAME_NOREPLACE) != 0)
        return failure(lastError());
    // What arrived must be that item too; something swapped in meanwhile goes straight back into
    // the Trash, never replacing anything there.
    if (!isExpected(toFolder->get(), to->second)) {
        ::renameat2(toFolder->get(), to->second.c_str(), fromFolder.get(), from->second.c_str(), RENAME_NOREPLACE);
        return notTheChecked();
    }

    // The info file sits in info/ beside the files/ folder the item was in: reached from that very
    // folder, so it is the one that described this item. A failure here leaves a stale info file
    // behind, which describes nothing; the item itself is back.
    if (inFilesFolder) ::unlinkat(info.get(), (from->second + ".trashinfo").c_str(), 0);
    return {destination, {}, {}};
}

std::optional<std::string> FreedesktopTrash::trustProblemOf(const std::string& trashedPath)
{
    const std::string files = PathComponents::parent(trashedPath);
    if (PathComponents::lastComponent(files) != "files") return trustProblem(trashLabel, files);
    const std::string base = PathComponents::parent(files);
    for (const std::string& folder : {base, files, PathComponents::appending(base, "info")})
        if (auto problem = trustProblem(trashLabel, folder)) return problem;
    return std::nullopt;
}

std::optional<FreedesktopTrash::Info> FreedesktopTrash::infoOf(const std::string& trashedPath)
{
    const auto from = folderAndName(trashedPath);
    if (!from) return std::nullopt;
    const std::string infoPath =
        PathComponents::appending(PathComponents::parent(from->first), "info/" + from->second + ".trashinfo");
    const auto text = readSmallFile(infoPath, 64 * 1024, false);
    if (!text) return std::nullopt;
    std::optional<std::string> path;
    std::optional<std::chrono::system_clock::time_point> deletedAt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.starts_with("Path=") && !path) path = PathComponents::percentDecoded(line.substr(5));
        else if (line.starts_with("DeletionDate=") && !deletedAt) deletedAt = localDate(line.substr(13));
    }
    if (!path || !deletedAt) return std::nullopt;
    return Info{std::move(*path), *deletedAt};
}

bool FreedesktopTrash::removeInfoOfGone(const std::string& trashedPath, const std::vector<std::string>& paths)
{
    const auto from = folderAndName(trashedPath);
    if (!from || PathComponents::lastComponent(from->first) != "files") return false;
    const std::string basePath = PathComponents::parent(from->first);
    const FileDescriptor base(::open(basePath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!base || untrustedBase(basePath, base.get())) return false;
    const FileDescriptor files(::openat(base.get(), "files", O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const FileDescriptor info(::openat(base.get(), "info", O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!files || !info || untrustedSubfolders(basePath, files.get(), info.get())) return false;
    // The info file holds the name for its item: nothing else takes files/NAME while it is there.
    struct stat item{};
    if (::fstatat(files.get(), from->second.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    const auto said = infoOf(trashedPath);
    if (!said || std::find(paths.begin(), paths.end(), said->path) == paths.end()) return false;
    return ::unlinkat(info.get(), (from->second + ".trashinfo").c_str(), 0) == 0;
}

} // namespace OrletCore::platform
