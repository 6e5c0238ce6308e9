#include "OrletCore/journal/JournalStore.hpp"

#include "OrletCore/journal/JournalReader.hpp"
#include "OrletCore/platform/AppDataFolder.hpp"
#include "OrletCore/platform/AppendOnlyFile.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/PrivateToUser.hpp"
#include "OrletCore/support/Json.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace OrletCore {
namespace {

constexpr std::uint32_t folderMode = 0700;
constexpr std::uint32_t fileMode = 0600;
// The write test keeps room reserved past the journal's end, so that the entry written after the
// move that follows it cannot fail for want of space. It reserves again only when less than that
// entry takes is left, and then enough for a few hundred ordinary entries at once.
constexpr std::uint64_t reservedAtOnce = 4 * JournalStore::ordinaryEntryRoom;
// What an entry's line may hold beyond its texts and numbers so far: the numbers it has yet to
// get (a size, an identity), a line feed ending a torn line before it, and its own.
constexpr std::uint64_t numbersToCome = 512;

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
    return writeLocked(*line, 0);
}

std::error_code JournalStore::preflight(std::uint64_t room)
{
    const std::lock_guard guard(lock_);
    return writeLocked("\n", std::max(room, ordinaryEntryRoom));
}

std::uint64_t JournalStore::roomFor(const JournalEntry& entry, std::size_t unknownTextBytes)
{
    // An entry that cannot be encoded is never written.
    const std::optional<std::string> line = encodeLine(entry);
    const std::uint64_t known = line ? line->size() : 0;
    return known + 6 * static_cast<std::uint64_t>(unknownTextBytes) + numbersToCome;
}

std::error_code JournalStore::writeLocked(std::string_view data, std::uint64_t room)
{
    if (const std::error_code failed = platform::makeFolders(platform::folderOf(url_), folderMode)) return failed;

    platform::Result<platform::AppendOnlyFile> file = platform::AppendOnlyFile::open(url_, fileMode);
    if (!file) return file.error();
    if (const std::error_code failed = file->lock()) return failed;
    if (room > 0) {
        auto reserved = file->reserve(room, std::max(room, reservedAtOnce), reservation_);
        if (!reserved) {
            reservation_.reset();
            return reserved.error();
        }
        reservation_ = *reserved;
    }
    const std::error_code failed = file->appendLines(data); // closing the file releases the lock
    // A failed append cuts the file back to where it began, and with it the room past its end.
    if (failed) reservation_.reset();
    return failed;
}

std::optional<std::string> JournalStore::trustProblem() const
{
    if (auto problem = platform::trustProblem("The journal folder", platform::folderOf(url_)))
        return problem;
    return platform::trustProblem("The journal", url_);
}

std::vector<JournalEntry> JournalStore::entries() const
{
    return JournalReader::read(url_, lock_);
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
    const std::unordered_set<std::string> ids = restorableIDs(all);
    std::erase_if(all, [&](const JournalEntry& entry) {
        return entry.result != JournalEntry::Result::trashed || !ids.contains(entry.id);
    });
    return all;
}

std::unordered_set<std::string> JournalStore::restorableIDs(std::span<const JournalEntry> entries)
{
    const std::vector<bool> marks = restorableMarks(entries);
    std::unordered_set<std::string> ids;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (marks[i]) ids.insert(entries[i].id);
    return ids;
}

std::vector<bool> JournalStore::restorableMarks(std::span<const JournalEntry> entries)
{
    std::unordered_set<std::string_view> restored;
    for (const JournalEntry& entry : entries)
        if (entry.result == JournalEntry::Result::restored && entry.refersTo) restored.insert(*entry.refersTo);
    std::vector<bool> marks(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        marks[i] = entries[i].result == JournalEntry::Result::trashed && !restored.contains(entries[i].id);
    return marks;
}

} // namespace OrletCore
