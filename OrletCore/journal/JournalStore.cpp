#include "OrletCore/journal/JournalStore.hpp"

#include "OrletCore/platform/AppDataFolder.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ReadBuffer.hpp"
#include "OrletCore/support/Json.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <latch>
#include <unordered_set>

namespace OrletCore {
namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

std::error_code lastError()
{
    return {errno, std::system_category()};
}

// The folder part of a path: "/" for an item directly under "/", "." for a bare name.
std::string folderOf(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end; // a trailing "/" is not a component
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a new directory entry durable. File systems that cannot sync a folder say EINVAL.
std::error_code syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    std::error_code error;
    if (::fsync(fd) != 0 && errno != EINVAL) error = lastError();
    ::close(fd);
    return error;
}

// Creates a folder and any missing parents; the folder itself gets `mode`, parents the default.
// Every folder made is synced into its parent.
std::error_code makeFolders(const std::string& folder, mode_t mode)
{
    struct stat info{};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return std::make_error_code(std::errc::not_a_directory);
    }
    if (errno != ENOENT) return lastError();

    const std::string parent = folderOf(folder);
    if (parent != folder) {
        if (const std::error_code error = makeFolders(parent, 0777)) return error;
    }
    if (::mkdir(folder.c_str(), mode) != 0) {
        if (errno != EEXIST) return lastError();
        // Made by someone else meanwhile; it must be a folder all the same.
        if (::stat(folder.c_str(), &info) != 0) return lastError();
        return S_ISDIR(info.st_mode) ? std::error_code{} : std::make_error_code(std::errc::not_a_directory);
    }
    return syncFolder(parent);
}

// Opens the journal for appending without following a symbolic link at its path, creating it
// with permissions 0600 when nothing is there. The open never blocks on a FIFO.
int openForAppend(const std::string& path, const std::string& folder, std::error_code& error)
{
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = false;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, fileMode);
        if (fd >= 0) created = true;
        else if (errno == EEXIST) fd = ::open(path.c_str(), flags); // another writer made it
    }
    if (fd < 0) {
        error = lastError();
        return -1;
    }

    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else if (created) {
        // The creation mask may have taken bits away; the journal is exactly 0600.
        if (::fchmod(fd, fileMode) != 0) error = lastError();
        else error = syncFolder(folder);
    }
    if (error) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::error_code lockFile(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

// True when the file is empty or ends in a line feed.
bool endsWithLineFeed(int fd, off_t size, std::error_code& error)
{
    if (size == 0) return true;
    char last = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, &last, 1, size - 1);
        if (n == 1) return last == '\n';
        if (n < 0 && errno == EINTR) continue;
        error = n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        return true;
    }
}

std::error_code writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) return std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Appends `data` to the open, locked journal and flushes it. A failure cuts the file back to
// the length it had, so no partial line stays behind.
std::error_code appendLocked(int fd, std::string_view data)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0) return lastError();
    const off_t start = info.st_size;

    std::error_code error;
    const bool terminated = endsWithLineFeed(fd, start, error);
    if (error) return error;

    std::string buffer;
    if (!terminated && data.front() != '\n') {
        buffer.reserve(data.size() + 1);
        buffer += '\n';
        buffer += data;
        data = buffer;
    }

    error = writeAll(fd, data);
    if (!error && ::fsync(fd) != 0) error = lastError();
    if (error) {
        while (::ftruncate(fd, start) != 0 && errno == EINTR) {
        }
    }
    return error;
}

// Splits the journal's bytes into lines and decodes each one; `decoded` gets them in order.
void decodeLines(std::string_view bytes, std::vector<JournalEntry>& decoded)
{
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        if (end > 0) {
            if (auto entry = JournalStore::decodeLine(bytes.substr(0, end))) decoded.push_back(std::move(*entry));
        }
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
}

// How many lines the text holds at most: its line feeds, plus one for a last line without one.
std::size_t lineCount(std::string_view text)
{
    std::size_t count = 1;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++count;
    return count;
}

// Reads [from, to) of the file into buffer + from; answers how many bytes arrived before the end
// of the file or an error.
std::size_t readRange(int fd, char* buffer, std::size_t from, std::size_t to)
{
    std::size_t done = from;
    while (done < to) {
        const ssize_t n = ::pread(fd, buffer + done, to - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done - from;
}

// Large journals are read and decoded by several threads: each reads its share of the bytes,
// and once all are in, decodes the lines that begin in its share.
constexpr std::size_t bytesPerReader = 2 << 20;
constexpr unsigned maxReaders = 16;

// Reads the whole journal under `lock` and decodes it after releasing it.
std::vector<JournalEntry> readJournal(const std::string& path, std::mutex& lock)
{
    std::unique_lock guard(lock);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return {};
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    const auto readers = static_cast<unsigned>(std::clamp<std::size_t>(
        std::min<std::size_t>({platform::processorCount(), maxReaders, size / bytesPerReader}), 1, maxReaders));
    const platform::ReadBuffer buffer(size);
    if (!buffer) {
        ::close(fd);
        return {}; // more than this process can hold: read as unreadable
    }
    const auto shareStart = [&](unsigned i) { return size * i / readers; };

    std::vector<std::size_t> arrived(readers, 0);
    std::vector<std::vector<JournalEntry>> decoded(readers);
    std::latch allRead(readers);

    const auto work = [&](unsigned i) {
        const std::size_t from = shareStart(i), to = shareStart(i + 1);
        arrived[i] = readRange(fd, buffer.data(), from, to);
        allRead.arrive_and_wait();
        if (i == 0) {
            ::close(fd);
            guard.unlock();
        }

        // The file ends where the first share came up short (it was cut back meanwhile).
        std::size_t end = size;
        for (unsigned k = 0; k < readers; ++k) {
            if (arrived[k] < shareStart(k + 1) - shareStart(k)) {
                end = shareStart(k) + arrived[k];
                break;
            }
        }
        // A line belongs to the share it begins in.
        const auto lineStart = [&](std::size_t at) -> std::size_t {
            if (at == 0) return 0;
            if (at >= end) return end;
            const void* feed = std::memchr(buffer.data() + at - 1, '\n', end - (at - 1));
            return feed == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(feed) - buffer.data()) + 1;
        };
        const std::size_t begin = lineStart(from), stop = i + 1 == readers ? end : lineStart(to);
        if (begin >= stop) return;
        const std::string_view text(buffer.data() + begin, stop - begin);
        decoded[i].reserve(lineCount(text));
        decodeLines(text, decoded[i]);
    };

    std::vector<platform::NamedThread> threads;
    threads.reserve(readers - 1);
    for (unsigned i = 1; i < readers; ++i)
        threads.emplace_back("orlet.journal-read", platform::NamedThread::defaultStack, [&work, i] { work(i); });
    work(0);
    for (platform::NamedThread& thread : threads) thread.join();

    if (readers == 1) return std::move(decoded[0]);
    std::size_t total = 0;
    for (const auto& part : decoded) total += part.size();
    std::vector<JournalEntry> entries;
    entries.reserve(total);
    for (auto& part : decoded) std::move(part.begin(), part.end(), std::back_inserter(entries));
    return entries;
}

} // namespace

JournalStore::JournalStore(std::string url)
    : url_(std::move(url))
{
}

std::string JournalStore::defaultURL()
{
    return platform::defaultJournalPath(platform::homeFolder());
}

std::optional<std::string> JournalStore::encodeLine(const JournalEntry& entry)
{
    return Json::writeCompact(entry.toJson());
}

std::optional<JournalEntry> JournalStore::decodeLine(std::string_view line)
{
    return JournalEntry::fromJsonText(line);
}

std::error_code JournalStore::append(const JournalEntry& entry)
{
    std::optional<std::string> line = encodeLine(entry);
    if (!line) return std::make_error_code(std::errc::illegal_byte_sequence);
    *line += '\n';

    const std::lock_guard guard(lock_);
    return writeLocked(*line);
}

std::error_code JournalStore::preflight()
{
    const std::lock_guard guard(lock_);
    return writeLocked("\n");
}

std::error_code JournalStore::writeLocked(std::string_view data)
{
    const std::string folder = folderOf(url_);
    if (const std::error_code error = makeFolders(folder, folderMode)) return error;

    std::error_code error;
    const int fd = openForAppend(url_, folder, error);
    if (fd < 0) return error;
    error = lockFile(fd);
    if (!error) error = appendLocked(fd, data);
    ::close(fd); // also releases the advisory lock; a failure to close changes nothing
    return error;
}

std::vector<JournalEntry> JournalStore::entries() const
{
    return readJournal(url_, lock_);
}

std::vector<JournalEntry> JournalStore::entriesSince(std::chrono::system_clock::time_point date) const
{
    std::vector<JournalEntry> all = entries();
    std::erase_if(all, [date](const JournalEntry& entry) { return entry.time < date; });
    return all;
}

std::vector<JournalEntry> JournalStore::restorable() const
{
    std::vector<JournalEntry> all = entries();
    std::unordered_set<std::string> restored;
    for (const JournalEntry& entry : all)
        if (entry.result == JournalEntry::Result::restored && entry.refersTo) restored.insert(*entry.refersTo);
    std::erase_if(all, [&](const JournalEntry& entry) {
        return entry.result != JournalEntry::Result::trashed || restored.contains(entry.id);
    });
    return all;
}

} // namespace OrletCore
