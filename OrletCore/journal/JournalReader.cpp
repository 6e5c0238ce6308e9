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

// How many lines the text holds at most: its line feeds, plus one for a last line without one.
std::size_t lineCount(std::string_view text)
{
    std::size_t count = 1;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++count;
    return count;
}

// Large journals are read and decoded by several threads: each reads its share of the bytes,
// and once all are in, decodes the lines that begin in its share.
constexpr std::size_t bytesPerReader = 2 << 20;
constexpr unsigned maxReaders = 16;

} // namespace

std::vector<JournalEntry> JournalReader::read(const std::string& path, std::mutex& lock)
{
    std::unique_lock guard(lock);
    platform::Result<platform::OpenedFile> opened = platform::openRegularFile(path);
    if (!opened || opened->size == 0) return {};
    platform::FileDescriptor fd = std::move(opened->fd);
    const auto size = static_cast<std::size_t>(opened->size);
    const auto readers = static_cast<unsigned>(std::clamp<std::size_t>(
        std::min<std::size_t>({platform::processorCount(), maxReaders, size / bytesPerReader}), 1, maxReaders));
    const platform::ReadBuffer buffer(size);
    if (!buffer) return {}; // more than this process can hold: read as unreadable
    const auto shareStart = [&](unsigned i) { return size * i / readers; };

    std::vector<std::size_t> arrived(readers, 0);
    std::vector<std::vector<JournalEntry>> decoded(readers);
    std::latch allRead(readers);

    const auto work = [&](unsigned i) {
        const std::size_t from = shareStart(i), to = shareStart(i + 1);
        // A share that cannot be read counts as the end of the file, as a share cut short does.
        arrived[i] = platform::readRange(fd.get(), from, {buffer.data() + from, to - from}).ok().value_or(0);
        allRead.arrive_and_wait();
        if (i == 0) {
            fd.reset();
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

} // namespace OrletCore
