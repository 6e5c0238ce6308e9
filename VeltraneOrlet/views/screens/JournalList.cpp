/*
 * Groups journal records by trash session and offers them as a two-level tree of sessions and
 * their records. The records stay in one vector in journal order; the groups hold positions into
 * it, so entries_ and groups_ are valid only as a pair and are replaced together in reset(). A
 * lookup goes from an index to its session through group(), then to a record through entry(), and
 * data() builds its answers on those two. The base class tells top rows from the rows under them.
 */
#include "VeltraneOrlet/views/screens/JournalList.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowList.hpp"

#include <algorithm>
#include <map>

namespace VeltraneOrlet {

// Runs once over the records, with byID mapping a session to its position in groups. Positions are
// used because push_back may move the groups in memory. For records of sessions A, B, A, the map
// holds A at 0 and B at 1, and A's group lists records 0 and 2.
std::vector<SessionGroup> sessionGroups(const std::vector<OrletCore::JournalEntry>& entries)
{
    std::vector<SessionGroup> groups;
    std::map<std::string, std::size_t, std::less<>> byID;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OrletCore::JournalEntry& entry = entries[i];
        auto [found, added] = byID.try_emplace(entry.sessionID, groups.size());
        if (added) groups.push_back({entry.sessionID, entry.time, {}});
        SessionGroup& group = groups[found->second];
        group.time = std::min(group.time, entry.time);
        group.entries.push_back(i);
    }
    // The sort makes the positions in byID stale, so it has to come after the last lookup.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SessionGroup& a, const SessionGroup& b) { return a.time > b.time; });
    return groups;
}

JournalList::JournalList(QObject* parent) : RowTree(parent) {}

// Pointers obtained earlier from group() or entry() dangle after this call, since both vectors are
// replaced.
void JournalList::reset(std::vector<OrletCore::JournalEntry> entries, std::set<std::string> restorable)
{
    beginResetModel();
    entries_ = std::move(entries);
    restorable_ = std::move(restorable);
    groups_ = sessionGroups(entries_);
    endResetModel();
}

// For a record's index this gives the session that owns it, so callers can pass either kind of
// row. An invalid index or a row past the end gives null.
const SessionGroup* JournalList::group(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    const auto row = static_cast<std::size_t>(isTop(index) ? index.row() : topOf(index));
    return row < groups_.size() ? &groups_[row] : nullptr;
}

// Resolves in two steps: the row picks a place in the session's list, and the number there picks
// the record in entries_. Null for a session row, which data() uses to tell the two kinds apart.
const OrletCore::JournalEntry* JournalList::entry(const QModelIndex& index) const
{
    if (!index.isValid() || isTop(index)) return nullptr;
    const SessionGroup* owner = group(index);
    if (owner == nullptr || static_cast<std::size_t>(index.row()) >= owner->entries.size()) return nullptr;
    return &entries_[owner->entries[static_cast<std::size_t>(index.row())]];
}

// One record that can be put back is enough; a session without any carries no button.
bool JournalList::sessionRestorable(const SessionGroup& group) const
{
    return std::any_of(group.entries.begin(), group.entries.end(),
                       [&](std::size_t i) { return restorable_.contains(entries_[i].id); });
}

int JournalList::rowsUnder(int session) const
{
    return static_cast<int>(groups_[static_cast<std::size_t>(session)].entries.size());
}

QVariant JournalList::data(const QModelIndex& index, int role) const
{
    if (const OrletCore::JournalEntry* record = entry(index)) {
        const bool restorable = restorable_.contains(record->id);
        switch (role) {
        case Qt::DisplayRole: return Text::of(record->title);
        case kindRole: return static_cast<int>(Kind::entry);
        case restorableRole: return restorable;
        case idRole: return Text::of(record->id);
        case Qt::AccessibleDescriptionRole: {
            // What the row shows under its title, and the button it carries.
            QStringList lines{Text::of(record->originalPath)};
            if (record->reason) lines << Text::of(*record->reason);
            if (restorable) lines << RowList::withKey(putBackText(Kind::entry), RowList::activateKey());
            return lines.join(QLatin1Char('\n'));
        }
        default: return {};
        }
    }
    const SessionGroup* session = group(index);
    if (session == nullptr) return {};
    switch (role) {
    case Qt::DisplayRole: return Format::date(session->time, true);
    case kindRole: return static_cast<int>(Kind::session);
    case restorableRole: return sessionRestorable(*session);
    case idRole: return Text::of(session->id);
    case Qt::AccessibleDescriptionRole:
        if (sessionRestorable(*session)) return RowList::withKey(putBackText(Kind::session), RowList::activateKey());
        return {};
    default: return {};
    }
}

Qt::ItemFlags JournalList::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QString JournalList::putBackText(Kind kind)
{
    return Text::of(kind == Kind::session ? Texts::putBackAll : Texts::putBack);
}

} // namespace VeltraneOrlet
