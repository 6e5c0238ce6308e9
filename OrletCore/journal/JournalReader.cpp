#include "OrletCore/journal/JournalReader.hpp"

#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/platform/AppendOnlyFile.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ReadBuffer.hpp"

#include <algorithm>
#include <cstring>
#include <latch>

namespace OrletCore {
namespace {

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

// How many lines that are not empty the text holds at most: the line feeds that end some text,
// plus one for a last line without one. Every write test leaves an empty line, and the entries
// decoded are kept for as long as the journal is shown, so room for those would be wasted.
std::size_t lineCount(std::string_view text)
{
    std::size_t count = 1;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        if (at > 0 && text[at - 1] != '\n') ++count;
    return count;
}

// Whether the file holds `bytes` at `offset`.
bool holdsAt(int fd, std::uint64_t offset, const std::string& bytes)
{
    if (bytes.empty()) return true;
    std::string found(bytes.size(), '\0');
    const platform::Result<std::size_t> read = platform::readRange(fd, offset, found);
    return read && *read == bytes.size() && found == bytes;
}

// Whether the opened file is the one read up to `at`, and still holds what was read there.
bool continuesFrom(int fd, const platform::OpenedFile& file, const JournalReader::Position& at)
{
    if (file.device != at.device || file.inode != at.inode || file.size < at.end) return false;
    return holdsAt(fd, 0, at.head) && holdsAt(fd, at.end - at.tail.size(), at.tail);
}

// Many bytes are read and decoded by several threads: each reads its share of the bytes, and
// once all are in, decodes the lines that begin in its share.
constexpr std::size_t bytesPerReader = 2 << 20;

} // namespace

JournalReader::Read JournalReader::read(const std::string& path, std::mutex& lock, const std::optional<Position>& from,
                                        unsigned mostReaders)
{
    std::unique_lock guard(lock);
    platform::Result<platform::OpenedFile> opened = platform::openRegularFile(path);
    if (!opened) return {};
    Read result;
    result.readable = true;
    result.continued = from && continuesFrom(opened->fd.get(), *opened, *from);
    const Position before = result.continued ? *from : Position{};
    result.position = before;
    result.position.device = opened->device;
    result.position.inode = opened->inode;
    const std::uint64_t begin = before.end;
    if (opened->size <= begin) return result;

    platform::FileDescriptor fd = std::move(opened->fd);
    const auto size = static_cast<std::size_t>(opened->size - begin);
    const auto readers = static_cast<unsigned>(std::clamp<std::size_t>(
        std::min<std::size_t>({platform::processorCount(), mostReaders, size / bytesPerReader}), 1, maxReaders));
    const platform::ReadBuffer buffer(size);
    if (!buffer) return {}; // more than this process can hold: read as unreadable
    const auto shareStart = [&](unsigned i) { return size * i / readers; };

    std::vector<std::size_t> arrived(readers, 0);
    std::vector<std::vector<JournalEntry>> decoded(readers);
    std::latch allRead(readers);
    std::size_t end = size;     // where the bytes read end
    std::size_t complete = 0;   // just past the last line feed among them

    const auto work = [&](unsigned i) {
        const std::size_t from = shareStart(i), to = shareStart(i + 1);
        // A share that cannot be read counts as the end of the file, as a share cut short does.
        arrived[i] = platform::readRange(fd.get(), begin + from, {buffer.data() + from, to - from}).ok().value_or(0);
        allRead.arrive_and_wait();
        // Each works the ends out alike: the file ends where the first share came up short (it was
        // cut back meanwhile), and the last line feed before that ends the lines that are whole.
        std::size_t stopped = size;
        for (unsigned k = 0; k < readers; ++k) {
            if (arrived[k] < shareStart(k + 1) - shareStart(k)) {
                stopped = shareStart(k) + arrived[k];
                break;
            }
        }
        const std::size_t lastFeed = std::string_view(buffer.data(), stopped).rfind('\n');
        const std::size_t whole = lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
        if (i == 0) {
            fd.reset();
            guard.unlock();
            end = stopped;
            complete = whole;
        }

        // A line belongs to the share it begins in.
        const auto lineStart = [&](std::size_t at) -> std::size_t {
            if (at == 0) return 0;
            if (at >= whole) return whole;
            const void* feed = std::memchr(buffer.data() + at - 1, '\n', whole - (at - 1));
            return feed == nullptr ? whole : static_cast<std::size_t>(static_cast<const char*>(feed) - buffer.data()) + 1;
        };
        const std::size_t first = lineStart(from), stop = i + 1 == readers ? whole : lineStart(to);
        if (first >= stop) return;
        const std::string_view text(buffer.data() + first, stop - first);
        decoded[i].reserve(lineCount(text));
        decodeLines(text, decoded[i]);
    };

    std::vector<platform::NamedThread> threads;
    threads.reserve(readers - 1);
    for (unsigned i = 1; i < readers; ++i)
        threads.emplace_back("orlet.journal-read", platform::NamedThread::defaultStack, [&work, i] { work(i); });
    work(0);
    for (platform::NamedThread& thread : threads) thread.join();

    if (end > complete) result.last = JournalStore::decodeLine({buffer.data() + complete, end - complete});

    // What the next read compares: the first bytes of the file and the last ones before the point
    // this read stopped at, from what was read before and what was read now.
    const std::string_view added(buffer.data(), complete);
    Position& position = result.position;
    position.end = begin + complete;
    if (position.head.size() < window)
        position.head.append(added.substr(0, std::min<std::size_t>(window - position.head.size(), added.size())));
    if (added.size() >= window) {
        position.tail.assign(added.substr(added.size() - window));
    } else {
        position.tail.append(added);
        if (position.tail.size() > window) position.tail.erase(0, position.tail.size() - window);
    }

    for (auto& piece : decoded)
        if (!piece.empty()) result.lines.push_back(std::move(piece));
    return result;
}

} // namespace OrletCore
