#pragma once

#include "OrletCore/journal/JournalEntry.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace OrletCore {

// The journal's entries as one read found them, in file order, each marked with whether it can
// still be put back (a "trashed" entry that no "restored" entry refers to). A value that is cheap
// to copy and never changes. The journal only grows, so a read that found lines added shares the
// entries before them with the read it follows: neither holding nor comparing two reads touches
// those entries again.
class JournalRecords {
    struct Read;

public:
    class Builder;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = JournalEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const JournalEntry*;
        using reference = const JournalEntry&;

        const_iterator() = default;
        reference operator*() const { return (*records_)[at_]; }
        pointer operator->() const { return &(*records_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        friend class JournalRecords;
        const_iterator(const JournalRecords* records, std::size_t at) : records_(records), at_(at) {}
        const JournalRecords* records_ = nullptr;
        std::size_t at_ = 0;
    };

    // No entries.
    JournalRecords();
    // These entries, on their own.
    explicit JournalRecords(std::vector<JournalEntry> entries);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const JournalEntry& operator[](std::size_t i) const;
    const JournalEntry& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Whether entry `i` can still be put back.
    bool restorable(std::size_t i) const;
    // The first entry with this id that can still be put back.
    std::optional<std::size_t> restorableWithID(std::string_view id) const;
    // The entries of one trash session that can still be put back, in file order.
    std::vector<std::size_t> restorableInSession(std::string_view sessionID) const;
    // The entries that can still be put back, in file order.
    std::vector<JournalEntry> restorableEntries() const;

    // Whether these records begin with every one of `earlier`, at the same places: true when both
    // come from one reading of the journal and this one is the same or later. Records that stand
    // on their own extend only empty ones.
    bool extends(const JournalRecords& earlier) const;
    // For records that extend `earlier`: the places among `earlier`'s entries whose mark changed,
    // in order (a "restored" entry added since refers to them).
    std::vector<std::size_t> restorableChanged(const JournalRecords& earlier) const;

    std::vector<JournalEntry> toVector() const;

    // Equal when they hold equal entries.
    friend bool operator==(const JournalRecords& a, const JournalRecords& b);

private:
    explicit JournalRecords(std::shared_ptr<const Read> read) : read_(std::move(read)) {}
    static const std::shared_ptr<const Read>& none();

    std::shared_ptr<const Read> read_; // never null
};

// The entries of one reading of the journal as they come in, a run of lines at a time; each
// snapshot it gives shares every entry with the builder and with the snapshots before it. Only
// one thread at a time uses a builder; its snapshots may be read on any thread meanwhile.
class JournalRecords::Builder {
public:
    Builder();
    ~Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;

    std::size_t size() const { return size_; }
    const JournalEntry& operator[](std::size_t i) const;

    // Appends these entries in their order; they are never moved again.
    void append(std::vector<JournalEntry> entries);

    // The entries so far and then `last`, when given: a line that may still change (the journal's
    // last line without its line feed), and so is not taken in.
    JournalRecords records(std::optional<JournalEntry> last = std::nullopt);

private:
    using Piece = std::shared_ptr<const std::vector<JournalEntry>>;

    std::vector<Piece> pieces_;
    std::vector<std::size_t> starts_; // where each piece's entries start
    std::size_t size_ = 0;
    std::vector<bool> marks_;
    // The ids "restored" entries refer to, as views of the entries' own texts, which never move.
    std::unordered_set<std::string_view> restored_;
    // Of those, the ones first referred to since the last snapshot: the entries before the
    // "restored" one are unmarked at the next snapshot, all in one pass.
    std::unordered_set<std::string_view> newlyRestored_;
};

} // namespace OrletCore
