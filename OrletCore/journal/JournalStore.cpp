#include "OrletCore/journal/JournalStore.hpp"

#include "OrletCore/journal/JournalReader.hpp"
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/platform/AppDataFolder.hpp"
#include "OrletCore/platform/AppendOnlyFile.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/PrivateToUser.hpp"
#include "OrletCore/support/Json.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace OrletCore {
namespace {

constexpr std::uint32_t folderMode = 0700;
constexpr std::uint32_t fileMode = 0600;
// The write test keeps room reserved past the journal's end, so that the entry written after the
// move that follows it cannot fail for want of space. It reserves again only when less than that
// entry takes is left, and then that entry's room and a margin for the entries after it: up to a
// few hundred ordinary entries, but never more than a small share of the room the disk offers,
// which a nearly full disk needs for what the moves themselves write (the Trash's info files).
constexpr std::uint64_t marginAtMost = 4 * JournalStore::ordinaryEntryRoom;
constexpr std::uint64_t marginShareOfRoom = 64; // the margin takes at most 1/64 of the room offered
// What an entry's line may hold beyond its texts and numbers so far: the numbers it has yet to
// get (a size, an identity), a line feed ending a torn line before it, and its own.
constexpr std::uint64_t numbersToCome = 512;

} // namespace

struct JournalStore::Kept {
    JournalRecords::Builder builder;
    std::optional<JournalReader::Position> position;
    std::optional<JournalEntry> last; // the last line without its line feed, as read last
    JournalRecords records;
};

JournalStore::JournalStore(std::string url)
    : url_(std::move(url)), kept_(std::make_unique<Kept>())
{
}

JournalStore::~JournalStore() = default;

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
    const bool restorable = entry.recordsWhatToPutBack();
    const std::uint64_t toKeep = restorable ? putBackRoom(entry) : 0;
    // A move that was made is journaled wherever the disk has room for its line.
    const bool recordsAMove = entry.result == JournalEntry::Result::trashed || entry.result == JournalEntry::Result::restored;

    if (!recordsAMove) countRoomKeptBefore();
    const std::lock_guard guard(lock_);
    const std::uint64_t kept = keptWithNameLocked();
    const std::error_code failed = recordsAMove ? writeLocked(*line, 0, Write::ofAMove)
                                                : writeLocked(*line, kept == 0 ? 0 : kept + line->size(), Write::other);
    if (failed) return failed;
    if (restorable && keptForPutBack_.emplace(entry.id, toKeep).second) keptInAll_ += toKeep;
    if (entry.result == JournalEntry::Result::restored && entry.refersTo) {
        if (const auto found = keptForPutBack_.find(*entry.refersTo); found != keptForPutBack_.end()) {
            keptInAll_ -= found->second;
            keptForPutBack_.erase(found);
        }
    }
    return {};
}

std::error_code JournalStore::preflight(std::uint64_t room, std::string_view puttingBack)
{
    countRoomKeptBefore();
    const std::lock_guard guard(lock_);
    return writeLocked("\n", puttingBack.empty() ? room + keptInAll_ : room, Write::forAMove);
}

void JournalStore::countRoomKeptBefore()
{
    {
        const std::lock_guard guard(lock_);
        if (countedBefore_) return;
    }
    // Read before the lock is taken again: a read takes it itself.
    const std::vector<JournalEntry> before = restorable();
    const std::lock_guard guard(lock_);
    if (std::exchange(countedBefore_, true)) return;
    for (const JournalEntry& entry : before)
        if (entry.trashPath && FileStamp::of(*entry.trashPath) && keptForPutBack_.emplace(entry.id, putBackRoom(entry)).second)
            keptInAll_ += putBackRoom(entry);
}

std::uint64_t JournalStore::roomFor(const JournalEntry& entry, std::size_t unknownTextBytes)
{
    // An entry that cannot be encoded is never written.
    const std::optional<std::string> line = encodeLine(entry);
    const std::uint64_t known = line ? line->size() : 0;
    return known + 6 * static_cast<std::uint64_t>(unknownTextBytes) + numbersToCome;
}

std::uint64_t JournalStore::putBackRoom(const JournalEntry& trashed)
{
    // The restored entry's id and time are as long whenever they are made.
    const std::optional<std::string> line = encodeLine(JournalEntry::outcomeOf(trashed, JournalEntry::Result::restored));
    return (line ? line->size() : 0) + 2; // the write test's line feed and the entry's own
}

std::uint64_t JournalStore::roomKeptForPutBack() const
{
    const std::lock_guard guard(lock_);
    return keptWithNameLocked();
}

bool JournalStore::lendBlocks(std::uint64_t device, std::uint64_t blocks, std::uint64_t keep)
{
    const std::lock_guard guard(lock_);
    if (!reservation_ || reservation_->device != device) return false;
    platform::Result<platform::AppendOnlyFile> file = platform::AppendOnlyFile::open(url_, fileMode);
    if (!file || file->lock()) return false;
    const auto left = file->giveBack(blocks, keep, reservation_);
    if (!left) return false;
    const bool lent = *left != reservation_;
    reservation_ = *left;
    return lent;
}

std::uint64_t JournalStore::keptWithNameLocked() const
{
    return keptInAll_ == 0 ? 0 : keptInAll_ + nameRoom_;
}

std::error_code JournalStore::writeLocked(std::string_view data, std::uint64_t room, Write write)
{
    if (const std::error_code failed = platform::makeFolders(platform::folderOf(url_), folderMode)) return failed;

    platform::Result<platform::AppendOnlyFile> file = platform::AppendOnlyFile::open(url_, fileMode);
    if (!file) return file.error();
    if (const std::error_code failed = file->lock()) return failed;
    if (room > 0) {
        // A move's write test keeps, beyond its entries, the room its file system may need to give
        // a name back to a folder that lost the room for it.
        if (write == Write::forAMove) {
            nameRoom_ = file->roomForAName();
            room += nameRoom_;
        }
        const platform::Result<std::uint64_t> offered = file->roomOffered();
        const std::uint64_t margin = offered ? std::min(marginAtMost, *offered / marginShareOfRoom) : 0;
        auto reserved = file->reserve(room, margin, reservation_);
        if (!reserved) return reserved.error();
        reservation_ = *reserved;
    }
    std::error_code failed = file->appendLines(data, reservation_);
    // A journal that its file system copies when it rewrites a block (one made on btrfs before
    // journals were made to be written in place) needs free blocks for the part-filled last block
    // and those after it, which the room held past the end does not give: a write test and the
    // line of a move made take them from that room.
    if (failed == std::errc::no_space_on_device && write != Write::other && reservation_) {
        const auto left = file->giveBack(file->blocksTouchedBy(data.size()), data.size(), reservation_);
        if (left && *left != reservation_) {
            reservation_ = *left;
            failed = file->appendLines(data, reservation_);
        }
    }
    return failed; // closing the file releases the lock
}

std::optional<std::string> JournalStore::trustProblem() const
{
    if (auto problem = platform::trustProblem("The journal folder", platform::folderOf(url_)))
        return problem;
    return platform::trustProblem("The journal", url_);
}

JournalRecords JournalStore::records(Readers readers) const
{
    const std::lock_guard guard(readLock_);
    Kept& kept = *kept_;
    JournalReader::Read read =
        JournalReader::read(url_, lock_, kept.position, readers == Readers::one ? 1 : JournalReader::maxReaders);
    if (!read.readable) {
        kept = Kept{};
        return kept.records;
    }
    if (!read.continued) kept.builder = JournalRecords::Builder();
    const bool same = read.continued && read.lines.empty() && read.last == kept.last;
    kept.position = std::move(read.position);
    if (same) return kept.records;
    for (std::vector<JournalEntry>& piece : read.lines) kept.builder.append(std::move(piece));
    kept.last = read.last;
    kept.records = kept.builder.records(std::move(read.last));
    return kept.records;
}

std::uint64_t JournalStore::unreadBytes() const
{
    const std::lock_guard guard(readLock_);
    const platform::Result<platform::OpenedFile> file = platform::openRegularFile(url_);
    if (!file) return 0;
    const std::optional<JournalReader::Position>& read = kept_->position;
    if (read && read->device == file->device && read->inode == file->inode && read->end <= file->size)
        return file->size - read->end;
    return file->size;
}

std::vector<JournalEntry> JournalStore::entries() const
{
    return records().toVector();
}

std::vector<JournalEntry> JournalStore::entriesSince(std::chrono::system_clock::time_point date) const
{
    std::vector<JournalEntry> since;
    for (const JournalEntry& entry : records())
        if (entry.time >= date) since.push_back(entry);
    return since;
}

std::vector<JournalEntry> JournalStore::restorable() const
{
    return records().restorableEntries();
}

std::optional<JournalEntry> JournalStore::restorableEntry(std::string_view id) const
{
    const JournalRecords read = records();
    const std::optional<std::size_t> at = read.restorableWithID(id);
    if (!at) return std::nullopt;
    return read[*at];
}

std::vector<JournalEntry> JournalStore::restorableInSession(std::string_view sessionID) const
{
    const JournalRecords read = records();
    std::vector<JournalEntry> entries;
    for (const std::size_t i : read.restorableInSession(sessionID)) entries.push_back(read[i]);
    return entries;
}

} // namespace OrletCore
