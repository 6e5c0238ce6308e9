#pragma once

#include "VeltraneOrlet/views/lists/SectionedRowsModel.hpp"

#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalRecords.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace VeltraneOrlet {

// One trash session as the journal shows it: its records in journal order, and the time of the
// earliest of them. A put-back record carries the session of the record it refers to, so it
// follows that record here.
struct SessionGroup {
    std::string id;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::time_point::min();
    std::vector<std::size_t> entries; // positions in the journal's list
};

// The journal's records grouped by session, the newest session first (by its earliest record;
// sessions of the same time in the order they first appear).
std::vector<SessionGroup> sessionGroups(const OrletCore::JournalRecords& entries);

// The journal as the item model of a two-level list: sessions, and under each its records.
class JournalModel final : public SectionedRowsModel {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1, // Kind, as int
        restorableRole,              // bool: a session with a restorable record, or a restorable record
        idRole,                      // QString: the session's or the record's identifier
    };
    enum class Kind { session, entry };

    // The journal's records, shared with the model that read them.
    using Entries = OrletCore::JournalRecords;

    explicit JournalModel(QObject* parent = nullptr);

    // Shows these records; those marked restorable can be put back. The journal only grows, and a
    // record never changes: records that follow the ones shown (a later read of the same journal)
    // come in as rows added, in their sessions or as sessions of their own, and the rows whose put
    // back changed are told of; every other row stays as it is. Records that do not follow the
    // ones shown start the list afresh.
    void update(Entries entries);

    bool empty() const { return order_.empty(); }
    const OrletCore::JournalEntry* entry(const QModelIndex& index) const;
    const SessionGroup* group(const QModelIndex& index) const;

    // The text of the button a row of `kind` carries: "Put Back All" or "Put Back".
    static QString putBackText(Kind kind);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Where a record shows: its session (by the order sessions first appear) and its row there.
    struct Place {
        std::uint32_t session;
        std::uint32_t row;
    };

    int topRows() const override { return static_cast<int>(order_.size()); }
    int rowsUnder(int session) const override;
    // A session's rows carry its place in `groups_`, which sessions added above it leave alone.
    quintptr keyOfTop(int top) const override { return order_[static_cast<std::size_t>(top)]; }
    int topOfKey(quintptr key) const override;

    void rebuild(Entries entries);
    // The places of the records from `first` on, which stand at the end of their sessions.
    void placeRecords(std::size_t first);
    // The top row of each session, after the order of the sessions changed.
    void placeRows();
    QModelIndex sessionIndex(std::size_t session) const;
    bool sessionRestorable(const SessionGroup& group) const;
    // The record a row shows: its place in the journal's list.
    std::optional<std::size_t> recordAt(const QModelIndex& index) const;
    // Inserts the sessions from `first` on, after their records were placed.
    void insertSessionsFrom(std::size_t first);
    // Tells the views of the rows of `records` and the headers of `headers`, and of the headers of
    // the records' sessions.
    void tellChanged(const std::vector<std::size_t>& records, std::set<std::size_t> headers);

    Entries entries_;
    std::vector<SessionGroup> groups_;                       // in the order sessions first appear
    std::unordered_map<std::string, std::size_t> sessionOf_; // a session's place in `groups_`
    std::vector<Place> places_;                              // one per record, in journal order
    std::vector<std::size_t> order_;                         // the session of each top row
    std::vector<int> rowOf_;                                 // the top row of each session
    std::vector<int> shownRows_;                             // the rows of each session the views know
};

} // namespace VeltraneOrlet
