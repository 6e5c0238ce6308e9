#pragma once

#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalRecords.hpp"
#include "OrletCore/platform/AppendOnlyFile.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <memory>
#include <vector>

namespace OrletCore {

// The append-only journal: a JSON Lines file in which every processed item leaves one entry.
// Each append and each write test opens the file, writes, flushes it to stable storage and closes
// it again. The file is never rewritten, truncated or rotated; empty lines (one per write test)
// mean nothing.
//
// One store is shared by reference between the trash session's thread and the main thread; all
// of its file access goes through its one lock, which is not re-entrant. Between processes, each
// append and write test also holds an advisory lock on the file, so two programs writing one
// journal never mix their lines. Reads, from any thread, go one at a time, each on from where the
// last one stopped.
class JournalStore {
public:
    // Stores the location; touches no file.
    explicit JournalStore(std::string url);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // The journal of the current user: the program's data folder + "/journal.jsonl".
    static std::string defaultURL();

    // The journal file's path.
    const std::string& url() const { return url_; }

    // Writes the entry as one line, durably. The folder (0700) and the file (0600) are made when
    // missing; a journal whose last line was cut off gets a line feed first, so the entry starts
    // a line of its own. On failure nothing of the entry stays in the file and the error of the
    // failing step is returned (std::errc::illegal_byte_sequence when a text is not UTF-8 and the
    // entry cannot be encoded).
    //
    // The store keeps room past the journal's end for putting back what moved through it: a
    // "trashed" entry that can be put back adds the room its put back writes (`putBackRoom`), a
    // "restored" entry gives back the room kept for the entry it refers to. It counts, from its
    // first write on, the room kept for what earlier runs moved that is still in the Trash and not
    // put back, so a later session leaves it to their way back. Those two record moves that were
    // made and are written wherever the disk has room for them; every other entry is written only
    // where the room kept stays past it, and fails with ENOSPC otherwise.
    [[nodiscard]] std::error_code append(const JournalEntry& entry);

    // Room past the journal's end that a write test asked for no particular entry makes sure of:
    // more than an ordinary entry takes.
    static constexpr std::uint64_t ordinaryEntryRoom = 64 * 1024;

    // The write test run right before every move: appends one empty line exactly as `append`
    // writes, proving that the journal can be written and flushed now. Where the file system
    // allows, it first makes sure of room past the end for `room` bytes (`roomFor`) beyond the
    // room kept for putting back, and for the room the move's name may need in its folder
    // (`platform::AppendOnlyFile::roomForAName`), so the entries journaled after the move cannot
    // fail for want of space and the way back stays open; without that room it fails (ENOSPC for
    // want of space). The write test of a put back, of the trashed entry with the id
    // `puttingBack`, asks only for `room` and a name's room: what is kept for the other entries
    // is theirs, each taking its own share when it goes back. It reserves a margin beyond, for the
    // write tests after it, only as far as the disk has room for it, and never more than a small
    // share of that room: on a nearly full disk the write test asks for no more than its entries.
    // The room it reserved stays for the write tests after it until too little of it is left.
    // Room found allocated past the end, as an earlier run kept it for putting back what it moved,
    // counts as reserved, or, where the file system keeps no map of a file's blocks, is taken by
    // the allocation at no cost: a later run puts back on a full disk as the session's own could.
    [[nodiscard]] std::error_code preflight(std::uint64_t room = ordinaryEntryRoom, std::string_view puttingBack = {});

    // The room the line of `entry` takes once `unknownTextBytes` more bytes of text, not known
    // yet, join it (each may take six bytes, a control character written as \u00XX), with some
    // to spare for numbers it does not hold yet.
    static std::uint64_t roomFor(const JournalEntry& entry, std::size_t unknownTextBytes = 0);

    // What putting back the "trashed" entry `trashed` writes to the journal when the item goes
    // back: its write test's line feed and the line of its "restored" entry.
    static std::uint64_t putBackRoom(const JournalEntry& trashed);

    // The room kept past the journal's end for putting back what moved through this store, or
    // through an earlier run and is still in the Trash, and has not gone back: what each put back
    // writes, and, while there is any, the room the journal's file system may need to give a name
    // back to its folder (`platform::AppendOnlyFile::roomForAName`). Every write test for a move
    // makes sure of that room beyond what it is asked for.
    std::uint64_t roomKeptForPutBack() const;

    // Lends a move out of the Trash up to `blocks` blocks of the room reserved past the journal's
    // end, never the first `keep` bytes of it, when the journal lies on the file system of
    // `device`, the item's: the folder an item goes back to may need a new block for its name
    // where other names took its place meanwhile or the folder gave its blocks back, and the
    // rename may set aside more while it runs (xfs). The item's info file, which the move removes,
    // gives the disk a block again, and the next write test takes its room back. False when there
    // is nothing to lend there.
    bool lendBlocks(std::uint64_t device, std::uint64_t blocks, std::uint64_t keep);

    // Why the journal must not be trusted, as a sentence naming its folder or file and the
    // problem, or nothing: its folder or the file is a symbolic link, belongs to another user or
    // can be changed by others. Asked before anything moves to the Trash or out of it, since a
    // journal that others can write could send put back anywhere. Missing ones are fine.
    std::optional<std::string> trustProblem() const;

    // Every entry that decodes, in file order, as one shared value. A missing or unreadable file,
    // or anything but a regular file at the path (a symbolic link is not followed), reads as
    // empty; lines that do not decode are left out and the lines after them are still read.
    //
    // The store keeps what it read: a later read decodes only the lines added since, and its
    // records share the earlier ones. It reads the whole file again when the file at the path is
    // another one, is shorter than what was read, or no longer holds the same bytes at its start
    // or right before where the last read stopped. A last line without its line feed is read
    // each time, as it may still grow.
    //
    // A long read is decoded by several threads side by side, for a caller that waits for it; a
    // read in the background is better decoded by the calling thread alone: threads that fill
    // their new memory side by side hold up every other thread of the process that maps memory
    // meanwhile, as a window's painting does.
    enum class Readers { several, one };
    JournalRecords records(Readers readers = Readers::several) const;
    // The same entries as a list of their own.
    std::vector<JournalEntry> entries() const;
    // How many bytes the next read would decode: those past where the last read stopped, or the
    // whole file's when the last read was of another file. Waits for a read going on.
    std::uint64_t unreadBytes() const;

    // The entries whose time is at or after `date`, in file order.
    std::vector<JournalEntry> entriesSince(std::chrono::system_clock::time_point date) const;

    // The "trashed" entries that no "restored" entry refers to, in file order.
    std::vector<JournalEntry> restorable() const;
    // The first of those with this id, or nothing.
    std::optional<JournalEntry> restorableEntry(std::string_view id) const;
    // Those of one trash session, in file order.
    std::vector<JournalEntry> restorableInSession(std::string_view sessionID) const;

    // The text of one journal line, without its line feed: compact JSON, keys sorted, "/" plain.
    static std::optional<std::string> encodeLine(const JournalEntry& entry);
    static std::optional<JournalEntry> decodeLine(std::string_view line);

private:
    // What a write is: a move's write test, the line of a move made, or anything else.
    enum class Write { forAMove, ofAMove, other };
    // Appends under the lock; with `room`, that much room past the end is made sure of first.
    std::error_code writeLocked(std::string_view data, std::uint64_t room, Write write);
    // All the room kept for putting back, a name's room in its folder included.
    std::uint64_t keptWithNameLocked() const;
    // Counts, once, the room kept for putting back what earlier runs moved (see `append`).
    void countRoomKeptBefore();

    // What the reads so far found, under `readLock_`.
    struct Kept;

    std::string url_;
    mutable std::mutex lock_;
    // Taken before `lock_`, for the whole of a read: one read at a time goes on from the last.
    mutable std::mutex readLock_;
    std::unique_ptr<Kept> kept_;
    // The room the last write test reserved past the journal's end, under the lock.
    std::optional<platform::AppendOnlyFile::Reservation> reservation_;
    // The room kept for putting back each "trashed" entry appended here, by its id, and in all,
    // under the lock.
    std::map<std::string, std::uint64_t, std::less<>> keptForPutBack_;
    std::uint64_t keptInAll_ = 0;
    // The room the journal's file system may need to give a name back to its folder, as the last
    // write test for a move found it, under the lock.
    std::uint64_t nameRoom_ = 0;
    // Whether the room kept for earlier runs' moves was counted, under the lock.
    bool countedBefore_ = false;
};

} // namespace OrletCore
