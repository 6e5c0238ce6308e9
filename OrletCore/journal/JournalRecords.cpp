/*
 * Gathers journal entries into unchanging snapshots that tell which trashed entries can still be
 * put back. A Builder keeps each appended batch as a shared, constant piece; its records() copies
 * the piece pointers and the marks into a Read, which a JournalRecords then holds, so later
 * appends leave earlier snapshots as they were. An entry's mark can depend on a later entry, so
 * append() sets marks from the ids restored so far and records() clears the ones that became
 * outdated. Shared pieces also let extends() compare snapshots by pointer instead of entry by
 * entry.
 */
#include "OrletCore/journal/JournalRecords.hpp"

#include "OrletCore/support/Check.hpp"

#include <algorithm>

namespace OrletCore {
namespace {

using Piece = std::shared_ptr<const std::vector<JournalEntry>>;

// Entry `i` of the pieces that start at `starts`.
const JournalEntry& entryAt(const std::vector<Piece>& pieces, const std::vector<std::size_t>& starts, std::size_t i)
{
    // The piece holding `i` is the last one that starts at or before it. With starts {0, 3, 5} and
    // i = 3, upper_bound stops at index 2, so piece 1 is taken at offset 0. `i` must be below the
    // number of entries in the pieces, as nothing here checks it.
    const auto piece = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
    return (*pieces[piece])[i - starts[piece]];
}

// Clears the marks of the entries that `referred(id)` names, running through the pieces in order.
template <typename Referred>
void unmark(const std::vector<Piece>& pieces, std::vector<bool>& marks, Referred referred)
{
    std::size_t i = 0;
    for (const Piece& piece : pieces) {
        for (const JournalEntry& entry : *piece) {
            // The mark is tested first, so ids are looked up only for entries still marked.
            if (marks[i] && referred(entry.id)) marks[i] = false;
            ++i;
        }
    }
}

} // namespace

// One snapshot: the pieces of its builder as they stood, where each starts, how many entries
// they hold, the line that may still change, and every entry's mark.
struct JournalRecords::Read {
    std::vector<Piece> pieces;
    std::vector<std::size_t> starts;
    // Also the index of `last` when there is one, so `marks` holds `kept` or `kept` + 1 values.
    std::size_t kept = 0;
    std::optional<JournalEntry> last;
    std::vector<bool> marks; // one per entry, `last` included

    // Callers keep `i` below marks.size(): at `kept` without a `last`, this would dereference an
    // empty optional.
    const JournalEntry& at(std::size_t i) const { return i < kept ? entryAt(pieces, starts, i) : *last; }

    // Calls `each(i, entry)` for every entry that can still be put back, in order, until it
    // answers false.
    template <typename Each>
    void eachRestorable(Each each) const
    {
        std::size_t i = 0;
        for (const Piece& piece : pieces) {
            for (const JournalEntry& entry : *piece) {
                // Stopping here returns from the whole walk, so `last` is not visited either.
                if (marks[i] && !each(i, entry)) return;
                ++i;
            }
        }
        if (last && marks[kept]) each(kept, *last);
    }
};

const std::shared_ptr<const JournalRecords::Read>& JournalRecords::none()
{
    static const auto empty = std::make_shared<const Read>();
    return empty;
}

JournalRecords::JournalRecords() : read_(none()) {}

JournalRecords::JournalRecords(std::vector<JournalEntry> entries) : read_(none())
{
    // Going through a builder settles the marks even when a restore stands later in `entries` than
    // the item it refers to.
    Builder builder;
    builder.append(std::move(entries));
    *this = builder.records();
}

std::size_t JournalRecords::size() const
{
    return read_->marks.size();
}

const JournalEntry& JournalRecords::operator[](std::size_t i) const
{
    ORLET_CHECK(i < size(), "a journal record within the records");
    return read_->at(i);
}

bool JournalRecords::restorable(std::size_t i) const
{
    ORLET_CHECK(i < size(), "a journal record within the records");
    return read_->marks[i];
}

std::optional<std::size_t> JournalRecords::restorableWithID(std::string_view id) const
{
    std::optional<std::size_t> found;
    read_->eachRestorable([&](std::size_t i, const JournalEntry& entry) {
        if (entry.id == id) found = i;
        // Ends the walk at the first match, so of several restorable entries with one id the
        // earliest is given.
        return !found;
    });
    return found;
}

std::vector<std::size_t> JournalRecords::restorableInSession(std::string_view sessionID) const
{
    std::vector<std::size_t> found;
    read_->eachRestorable([&](std::size_t i, const JournalEntry& entry) {
        if (entry.sessionID == sessionID) found.push_back(i);
        return true;
    });
    return found;
}

std::vector<JournalEntry> JournalRecords::restorableEntries() const
{
    std::vector<JournalEntry> entries;
    read_->eachRestorable([&](std::size_t, const JournalEntry& entry) {
        entries.push_back(entry);
        return true;
    });
    return entries;
}

bool JournalRecords::extends(const JournalRecords& earlier) const
{
    const Read& before = *earlier.read_;
    const Read& now = *read_;
    if (&before == &now) return true;
    // Pieces belong to one builder only and never change: the same pieces are the same entries.
    if (now.pieces.size() < before.pieces.size() || !std::equal(before.pieces.begin(), before.pieces.end(), now.pieces.begin()))
        return false;
    if (!before.last) return true;
    // The earlier `last` must stand at the same index now, whether it has since moved into a piece
    // or is still the last line. The size is tested first because at() does not check its index.
    return now.marks.size() > before.kept && now.at(before.kept) == *before.last;
}

std::vector<std::size_t> JournalRecords::restorableChanged(const JournalRecords& earlier) const
{
    // Extending means the indexes agree and `now` is at least as long as `before`, which the loop
    // relies on. Entries added since are not reported.
    ORLET_CHECK(extends(earlier), "records compared with records they extend");
    std::vector<std::size_t> changed;
    const std::vector<bool>& before = earlier.read_->marks;
    const std::vector<bool>& now = read_->marks;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != now[i]) changed.push_back(i);
    return changed;
}

std::vector<JournalEntry> JournalRecords::toVector() const
{
    std::vector<JournalEntry> entries;
    entries.reserve(size());
    for (const Piece& piece : read_->pieces) entries.insert(entries.end(), piece->begin(), piece->end());
    if (read_->last) entries.push_back(*read_->last);
    return entries;
}

bool operator==(const JournalRecords& a, const JournalRecords& b)
{
    if (a.size() != b.size()) return false;
    // A shortcut for snapshots sharing their pieces. Otherwise entries are compared one by one, so
    // the same entries split into different batches are still equal.
    if (a.extends(b) && b.extends(a)) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a.read_->at(i) == b.read_->at(i))) return false;
    return true;
}

JournalRecords::Builder::Builder() = default;
JournalRecords::Builder::~Builder() = default;
JournalRecords::Builder::Builder(Builder&&) noexcept = default;
JournalRecords::Builder& JournalRecords::Builder::operator=(Builder&&) noexcept = default;

const JournalEntry& JournalRecords::Builder::operator[](std::size_t i) const
{
    // Covers appended entries only; a `last` handed to records() is not kept in the builder.
    ORLET_CHECK(i < size_, "a journal record within the records");
    return entryAt(pieces_, starts_, i);
}

void JournalRecords::Builder::append(std::vector<JournalEntry> entries)
{
    if (entries.empty()) return;
    const Piece& piece = pieces_.emplace_back(std::make_shared<const std::vector<JournalEntry>>(std::move(entries)));
    starts_.push_back(size_);
    size_ += piece->size();
    marks_.reserve(size_);
    // A "trashed" entry is restorable unless some "restored" entry refers to it, before or after.
    for (const JournalEntry& entry : *piece) {
        // An id is noted as newly restored only the first time it is seen. Its trashed entry may
        // already be marked: "trashed A" then "restored A" gives marks {true, false} here, and
        // records() turns them into {false, false}.
        if (entry.result == JournalEntry::Result::restored && entry.refersTo && restored_.insert(*entry.refersTo).second)
            newlyRestored_.insert(*entry.refersTo);
        marks_.push_back(entry.result == JournalEntry::Result::trashed && !restored_.contains(entry.id));
    }
}

JournalRecords JournalRecords::Builder::records(std::optional<JournalEntry> last)
{
    // One walk clears the marks for all ids gathered since the previous call. They can then be
    // dropped, because append() checks later entries against `restored_`.
    if (!newlyRestored_.empty()) {
        unmark(pieces_, marks_, [this](const std::string& id) { return newlyRestored_.contains(id); });
        newlyRestored_.clear();
    }
    auto read = std::make_shared<Read>();
    read->pieces = pieces_;
    read->starts = starts_;
    read->kept = size_;
    read->marks = marks_;
    if (last) {
        bool mark = false;
        if (last->result == JournalEntry::Result::trashed) {
            mark = !restored_.contains(last->id);
        } else if (last->result == JournalEntry::Result::restored && last->refersTo &&
                   !restored_.contains(*last->refersTo)) {
            // Only the snapshot's copy of the marks changes, and `restored_` is left alone, so a
            // last line that reads differently next time leaves no trace in the builder.
            unmark(pieces_, read->marks, [&](const std::string& id) { return id == *last->refersTo; });
        }
        read->marks.push_back(mark);
        read->last = std::move(last);
    }
    return JournalRecords(std::shared_ptr<const Read>(std::move(read)));
}

} // namespace OrletCore
