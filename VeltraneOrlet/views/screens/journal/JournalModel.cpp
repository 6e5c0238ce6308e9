/*
 * Groups the journal's records by session and offers them as a two-level list, sessions newest
 * first with their records beneath. A session keeps its number, its place in groups_, for as long
 * as the list only grows; order_ maps rows to these numbers and rowOf_ maps them back, so a
 * session can move down without its records' indexes changing key. update() adds rows in place
 * when the new entries extend those shown and otherwise falls back to rebuild(), which resets the
 * model. shownRows_ holds what the views have been told so far, which lags behind groups_ while
 * rows are being inserted.
 */
#include "VeltraneOrlet/views/screens/journal/JournalModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include <algorithm>
#include <set>

namespace VeltraneOrlet {

namespace {

// Takes the records from `first` on into their sessions, opening a session, in `groups`, for each
// one not seen before.
void addToSessions(const OrletCore::JournalRecords& entries, std::size_t first,
                   std::vector<SessionGroup>& groups, std::unordered_map<std::string, std::size_t>& sessionOf)
{
    // The group count stands for "no session yet", so the first record is always looked up.
    std::size_t session = groups.size();
    for (std::size_t i = first; i < entries.size(); ++i) {
        const OrletCore::JournalEntry& entry = entries[i];
        // A session's records mostly stand together: the one before is looked up only once.
        if (session == groups.size() || groups[session].id != entry.sessionID) {
            // The number offered is the place the new group takes by the push_back that follows; a
            // known session keeps its old number and nothing is pushed.
            auto [found, added] = sessionOf.try_emplace(entry.sessionID, groups.size());
            if (added) groups.push_back({entry.sessionID, entry.time, {}});
            session = found->second;
        }
        SessionGroup& group = groups[session];
        group.time = std::min(group.time, entry.time);
        // Positions are added in rising order, which placeRecords() relies on to stop early.
        group.entries.push_back(i);
    }
}

// The places of `groups` newest first, each by its earliest record; of the same time, the one
// that appeared first comes first.
std::vector<std::size_t> newestFirst(const std::vector<SessionGroup>& groups)
{
    // Places are sorted instead of the groups, because sessionOf_, places_ and the index keys
    // refer to groups by place. Times of 5, 9 and 5 give the order 1, 0, 2.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return groups[a].time > groups[b].time; });
    return order;
}

} // namespace

std::vector<SessionGroup> sessionGroups(const OrletCore::JournalRecords& entries)
{
    std::vector<SessionGroup> groups;
    std::unordered_map<std::string, std::size_t> sessionOf;
    addToSessions(entries, 0, groups, sessionOf);
    std::vector<SessionGroup> sorted;
    sorted.reserve(groups.size());
    // Each place occurs once in the order, so no group is moved from twice.
    for (const std::size_t i : newestFirst(groups)) sorted.push_back(std::move(groups[i]));
    return sorted;
}

JournalModel::JournalModel(QObject* parent) : SectionedRowsModel(parent) {}

void JournalModel::update(Entries entries)
{
    const std::size_t shown = entries_.size();
    // With nothing shown, or entries that do not continue those shown, there are no rows to build
    // on and the model is reset.
    if (shown == 0 || !entries.extends(entries_)) {
        rebuild(std::move(entries));
        return;
    }
    // A record older than the first of its session would move the session among the others.
    for (std::size_t i = shown; i < entries.size(); ++i) {
        // A session not found here is new and gets its row from insertSessionsFrom(). The whole
        // check runs before any member changes, so a rebuild starts from a consistent model.
        const auto session = sessionOf_.find(entries[i].sessionID);
        if (session != sessionOf_.end() && entries[i].time < groups_[session->second].time) {
            rebuild(std::move(entries));
            return;
        }
    }

    // The records shown whose put back changed, told of once the new rows stand.
    const std::vector<std::size_t> changed = entries.restorableChanged(entries_);
    // The comparison above needs the old entries, so they are replaced only after it.
    entries_ = std::move(entries);

    const std::size_t sessionsShown = groups_.size();
    addToSessions(entries_, shown, groups_, sessionOf_);
    placeRecords(shown);
    // New sessions start with no rows shown and the old ones keep their former count, so
    // rowsUnder() still gives the old number until the insertion is announced.
    shownRows_.resize(groups_.size(), 0);

    // The new records of the sessions shown, at the end of each; a session's header may gain a
    // put back with them.
    std::set<std::size_t> headers;
    for (std::size_t session = 0; session < sessionsShown; ++session) {
        const int count = static_cast<int>(groups_[session].entries.size());
        if (shownRows_[session] == count) continue;
        // With 3 records shown and 5 now held, rows 3 to 4 are inserted. The count changes between
        // the begin and end calls, as Qt requires.
        beginInsertRows(sessionIndex(session), shownRows_[session], count - 1);
        shownRows_[session] = count;
        endInsertRows();
        headers.insert(session);
    }

    insertSessionsFrom(sessionsShown);
    tellChanged(changed, std::move(headers));
}

// Sessions already shown keep their order among themselves, since update() rebuilds when one would
// get an earlier time. So when a row is reached, all rows above it are in place. If session 0 has
// time 8 and the new sessions 1 and 2 have 9 and 7, the order is 1, 0, 2: session 1 goes in at row
// 0, session 2 at row 2.
void JournalModel::insertSessionsFrom(std::size_t first)
{
    // Each at its row among the others, from the top down.
    const std::vector<std::size_t> order = newestFirst(groups_);
    for (std::size_t row = 0; row < order.size(); ++row) {
        const std::size_t session = order[row];
        if (session < first) continue;
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(row), session);
        shownRows_[session] = static_cast<int>(groups_[session].entries.size());
        // Sessions below the new row have moved down by one; rowOf_ must say so before
        // endInsertRows() lets the views ask again.
        placeRows();
        endInsertRows();
    }
}

// A record's change can also switch its session's "Put Back All", so the header is told as well.
// The set makes that once per session, however many of its records changed.
void JournalModel::tellChanged(const std::vector<std::size_t>& records, std::set<std::size_t> headers)
{
    for (const std::size_t i : records) {
        const Place place = places_[i];
        const QModelIndex row = index(static_cast<int>(place.row), 0, sessionIndex(place.session));
        emit dataChanged(row, row);
        headers.insert(place.session);
    }
    for (const std::size_t session : headers) {
        const QModelIndex header = sessionIndex(session);
        emit dataChanged(header, header);
    }
}

void JournalModel::rebuild(Entries entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    groups_.clear();
    sessionOf_.clear();
    addToSessions(entries_, 0, groups_, sessionOf_);
    places_.clear();
    placeRecords(0);
    // The order needs the groups' final times, and placeRows() below needs the order.
    order_ = newestFirst(groups_);
    shownRows_.resize(groups_.size());
    for (std::size_t session = 0; session < groups_.size(); ++session)
        shownRows_[session] = static_cast<int>(groups_[session].entries.size());
    placeRows();
    endResetModel();
}

// Positions rise within a session, so the walk from its end stops at the first one below `first`.
// With `first` 10 and records 2, 7, 10, 12, only 12 and 10 are placed. Places given earlier stay
// right, because records are only added behind them.
void JournalModel::placeRecords(std::size_t first)
{
    places_.resize(entries_.size());
    for (std::size_t session = 0; session < groups_.size(); ++session) {
        const std::vector<std::size_t>& records = groups_[session].entries;
        // Only the newest records are placed again: they stand at the end of their sessions.
        for (auto i = records.size(); i-- > 0 && records[i] >= first;)
            places_[records[i]] = {static_cast<std::uint32_t>(session), static_cast<std::uint32_t>(i)};
    }
}

void JournalModel::placeRows()
{
    // -1 stays for a session that has its group but no row yet, as during insertSessionsFrom().
    rowOf_.assign(groups_.size(), -1);
    for (std::size_t row = 0; row < order_.size(); ++row) rowOf_[order_[row]] = static_cast<int>(row);
}

int JournalModel::topOfKey(quintptr key) const
{
    return key < rowOf_.size() ? rowOf_[key] : -1;
}

QModelIndex JournalModel::sessionIndex(std::size_t session) const
{
    return index(rowOf_[session], 0);
}

// A top row is translated through order_; a record's index carries its session's number as its
// internal id.
const SessionGroup* JournalModel::group(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    const std::size_t session = isTop(index) ? order_[static_cast<std::size_t>(index.row())] : index.internalId();
    return session < groups_.size() ? &groups_[session] : nullptr;
}

// Gives the position in entries_, not the row; none for a session's header or a row past its
// session's records.
std::optional<std::size_t> JournalModel::recordAt(const QModelIndex& index) const
{
    if (!index.isValid() || isTop(index)) return std::nullopt;
    const SessionGroup* owner = group(index);
    if (owner == nullptr || static_cast<std::size_t>(index.row()) >= owner->entries.size()) return std::nullopt;
    return owner->entries[static_cast<std::size_t>(index.row())];
}

const OrletCore::JournalEntry* JournalModel::entry(const QModelIndex& index) const
{
    const std::optional<std::size_t> record = recordAt(index);
    return record ? &entries_[*record] : nullptr;
}

bool JournalModel::sessionRestorable(const SessionGroup& group) const
{
    return std::any_of(group.entries.begin(), group.entries.end(),
                       [&](std::size_t i) { return entries_.restorable(i); });
}

// `session` is a row of the top level here, not a number in groups_, hence the way through order_.
int JournalModel::rowsUnder(int session) const
{
    return shownRows_[order_[static_cast<std::size_t>(session)]];
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    if (const std::optional<std::size_t> position = recordAt(index)) {
        const OrletCore::JournalEntry* record = &entries_[*position];
        const bool restorable = entries_.restorable(*position);
        switch (role) {
        case Qt::DisplayRole: return Text::of(record->title);
        case kindRole: return static_cast<int>(Kind::entry);
        case restorableRole: return restorable;
        case idRole: return Text::of(record->id);
        case Qt::AccessibleDescriptionRole: {
            // What the row shows under its title, and the button it carries.
            QStringList lines{Text::of(record->originalPath)};
            if (record->reason) lines << Text::of(*record->reason);
            if (restorable) lines << RowView::withKey(putBackText(Kind::entry), RowView::activateKey());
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
        if (sessionRestorable(*session)) return RowView::withKey(putBackText(Kind::session), RowView::activateKey());
        return {};
    default: return {};
    }
}

Qt::ItemFlags JournalModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return isTop(index) ? Qt::ItemIsEnabled : leaf(Qt::ItemIsEnabled);
}

// The one source of the button's label: the delegate both measures and draws it, so the button
// fits its text.
QString JournalModel::putBackText(Kind kind)
{
    return Text::of(kind == Kind::session ? Texts::putBackAll : Texts::putBack);
}

} // namespace VeltraneOrlet
