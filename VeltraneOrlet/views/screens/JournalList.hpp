#pragma once

#include "VeltraneOrlet/views/lists/RowTree.hpp"

#include "OrletCore/journal/JournalEntry.hpp"

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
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
std::vector<SessionGroup> sessionGroups(const std::vector<OrletCore::JournalEntry>& entries);

// The journal as a two-level list: sessions, and under each its records.
class JournalList final : public RowTree {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1, // Kind, as int
        restorableRole,              // bool: a session with a restorable record, or a restorable record
        idRole,                      // QString: the session's or the record's identifier
    };
    enum class Kind { session, entry };

    explicit JournalList(QObject* parent = nullptr);

    // Shows these records, of which those with an identifier in `restorable` can be put back.
    void reset(std::vector<OrletCore::JournalEntry> entries, std::set<std::string> restorable);

    const std::vector<SessionGroup>& groups() const { return groups_; }
    const OrletCore::JournalEntry* entry(const QModelIndex& index) const;
    const SessionGroup* group(const QModelIndex& index) const;

    // The text of the button a row of `kind` carries: "Put Back All" or "Put Back".
    static QString putBackText(Kind kind);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int topRows() const override { return static_cast<int>(groups_.size()); }
    int rowsUnder(int session) const override;
    bool sessionRestorable(const SessionGroup& group) const;

    std::vector<OrletCore::JournalEntry> entries_;
    std::set<std::string> restorable_;
    std::vector<SessionGroup> groups_;
};

} // namespace VeltraneOrlet
