/*
 * Flattens the app model's duplicate groups into one list, a section row followed by its copies,
 * and serves rows, ticks and the items to delete from it. The entries hold indexes, not file data,
 * so lookups go back to the app model's current groups and are checked against them. A change of
 * groups triggers reload, which rebuilds the entries and then reads the ticks. Ticks are keyed by
 * file path. The last unticked copy of a group counts as locked, which ties the state of a row to
 * that of its siblings.
 */
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <set>

namespace VeltraneOrlet {

DuplicatesModel::DuplicatesModel(const AppModel& model, QObject* parent) : TickableModel(parent), model_(model)
{
    // Passing `this` as the context ends the connection when this object is destroyed.
    connect(&model, &AppModel::duplicateGroupsChanged, this, &DuplicatesModel::reload);
    reload();
}

// Groups of 2 and 3 files give seven entries: section 0, its files 0 and 1, section 1, its files 0
// to 2. sectionRows_ then holds 0 and 3.
void DuplicatesModel::reload()
{
    beginResetModel();
    entries_.clear();
    sectionRows_.clear();
    const auto& groups = model_.duplicateGroups();
    sectionRows_.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        sectionRows_.push_back(static_cast<int>(entries_.size()));
        // A file index of -1 marks the section row.
        entries_.push_back({static_cast<std::uint32_t>(g), -1});
        for (std::size_t f = 0; f < groups[g].files.size(); ++f)
            entries_.push_back({static_cast<std::uint32_t>(g), static_cast<std::int32_t>(f)});
    }
    // Comes after the entries are complete and before the reset ends, so views that read again on
    // the reset find rows and ticks that belong together.
    readTicks();
    endResetModel();
}

// Null for an invalid index, a row past the end, or an entry whose group or file is no longer
// there.
const DuplicatesModel::Entry* DuplicatesModel::entryAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount()) return nullptr;
    const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    return groupAt(entry) != nullptr ? &entry : nullptr;
}

const OrletCore::DuplicateGroup* DuplicatesModel::groupAt(const Entry& entry) const
{
    const auto& groups = model_.duplicateGroups();
    if (entry.group >= groups.size()) return nullptr;
    const OrletCore::DuplicateGroup& group = groups[entry.group];
    // The size is cast to signed because a section's -1 must pass here; compared as unsigned it
    // would become a huge number and be turned away.
    if (entry.file >= static_cast<std::int32_t>(group.files.size())) return nullptr;
    return &group;
}

// A half-open range of rows, without the section row. With sections at 0 and 3 and seven entries,
// group 0 gives 1 to 3 and group 1 gives 4 to 7. The group must have a section row: the index is
// not checked.
std::pair<int, int> DuplicatesModel::copyRows(std::uint32_t group) const
{
    const int end = group + 1 < sectionRows_.size() ? sectionRows_[group + 1] : static_cast<int>(entries_.size());
    return {sectionRows_[group] + 1, end};
}

// The file's path serves as the tick's identifier. Section rows and entries that no longer match
// the groups have none.
const std::string* DuplicatesModel::idOfRow(int row) const
{
    if (row < 0 || row >= rowCount()) return nullptr;
    const Entry& entry = entries_[static_cast<std::size_t>(row)];
    const OrletCore::DuplicateGroup* group = groupAt(entry);
    if (group == nullptr || entry.file < 0) return nullptr;
    return &group->files[static_cast<std::size_t>(entry.file)].path;
}

// True for an unticked copy when all its siblings are ticked: of three copies with two ticked, the
// third is locked. A ticked copy is never locked, so it can be unticked again. A sibling that
// stays unticked because it is blocked counts too, and leaves the others free.
bool DuplicatesModel::isLocked(int row) const
{
    if (row < 0 || row >= rowCount() || shownTicked(row)) return false;
    const Entry& entry = entries_[static_cast<std::size_t>(row)];
    if (entry.file < 0) return false;
    const auto [first, end] = copyRows(entry.group);
    for (int copy = first; copy < end; ++copy)
        if (copy != row && !shownTicked(copy)) return false;
    return true;
}

const std::string* DuplicatesModel::blockedReason(int row) const
{
    const std::string* path = idOfRow(row);
    // A path also proves that the group and file indexes are in range, so they are used below
    // without another check.
    if (path == nullptr) return nullptr;
    const Entry& entry = entries_[static_cast<std::size_t>(row)];
    const std::optional<std::string>& reason =
        model_.duplicateGroups()[entry.group].files[static_cast<std::size_t>(entry.file)].blockedReason;
    return reason ? &*reason : nullptr;
}

// A blocked copy gives its own reason even when it is also the last one unticked. The result is
// empty when nothing holds the copy back.
QString DuplicatesModel::whyItStays(int row) const
{
    if (const std::string* reason = blockedReason(row)) return Text::of(*reason);
    if (isLocked(row)) return QString::fromUtf8(Texts::oneCopyStays);
    return {};
}

void DuplicatesModel::ticksShown(const std::vector<int>& switched)
{
    // A copy's row shows its tick and whether it is locked: a switch may lock or unlock the other
    // copies of its group, whose rows change with it. The rows come group by group.
    std::vector<int> told;
    told.reserve(switched.size());
    for (std::size_t at = 0; at < switched.size();) {
        // The first switched row lies before `end`, so the scan below takes in at least that row
        // and the outer loop moves on. The rows must be copies in ascending order.
        const auto [first, end] = copyRows(entries_[static_cast<std::size_t>(switched[at])].group);
        std::size_t past = at; // the group's switched rows: from `at` to before `past`
        while (past < switched.size() && switched[past] < end) ++past;
        // Each copy's tick as shown now and before the switch.
        const auto eachCopy = [&, first = first, end = end](auto visit) {
            // Walks the switched rows in step with the group's rows, which avoids a search for
            // each copy but relies on both being in ascending order.
            std::size_t next = at;
            for (int row = first; row < end; ++row) {
                const bool isSwitched = next < past && switched[next] == row;
                if (isSwitched) ++next;
                const bool now = shownTicked(row);
                // The switch has already happened, so the earlier state is the present one,
                // flipped for switched rows.
                visit(row, now, now != isSwitched);
            }
        };
        // Being locked depends on the whole group, so one pass counts and a second compares. Of
        // copies in rows 1 to 3 with row 1 ticked, ticking row 2 takes the unticked count from 2
        // to 1: row 2 is told for its tick, row 3 because it is now locked, and row 1 is left
        // alone.
        int untickedNow = 0, untickedBefore = 0;
        eachCopy([&](int, bool now, bool before) {
            untickedNow += !now;
            untickedBefore += !before;
        });
        eachCopy([&](int row, bool now, bool before) {
            const bool lockedNow = !now && untickedNow == 1;
            const bool lockedBefore = !before && untickedBefore == 1;
            if (now != before || lockedNow != lockedBefore) told.push_back(row);
        });
        at = past;
    }
    tellRows(told);
}

// Starts from the present groups, so a ticked path that is in none of them yields nothing. Each
// group makes its own items from its ticked paths and the policy; when it returns no result, that
// group is left out and the others still count.
std::vector<OrletCore::DeletionItem> DuplicatesModel::tickedItems() const
{
    std::vector<OrletCore::DeletionItem> items;
    for (const OrletCore::DuplicateGroup& group : model_.duplicateGroups()) {
        std::set<std::string> ticked;
        for (const OrletCore::DuplicateFile& file : group.files)
            if (ticks().contains(file.path)) ticked.insert(file.path);
        if (ticked.empty()) continue;
        if (auto made = group.deletionItems(ticked, model_.policy()))
            items.insert(items.end(), std::make_move_iterator(made->begin()), std::make_move_iterator(made->end()));
    }
    return items;
}

QVariant DuplicatesModel::data(const QModelIndex& index, int role) const
{
    // The groups may have changed a moment before the reload that follows them.
    const Entry* entry = entryAt(index);
    if (entry == nullptr) return {};
    const OrletCore::DuplicateGroup* group = groupAt(*entry);

    // Section rows are dealt with completely here, so the -1 never reaches the conversion to an
    // unsigned index further down.
    if (entry->file < 0) {
        switch (role) {
        case sectionRole:
            return true;
        case Qt::DisplayRole:
            return QString::fromUtf8(Texts::copiesEach)
                .arg(Text::of(Text::grouped(static_cast<long long>(group->files.size()))),
                     Text::of(OrletCore::ByteFormat::string(group->bytes)));
        case trailingRole:
            return QString::fromUtf8(Texts::inExtraCopies).arg(Text::of(OrletCore::ByteFormat::string(group->reclaimableEstimate())));
        default:
            return {};
        }
    }

    const OrletCore::DuplicateFile& file = group->files[static_cast<std::size_t>(entry->file)];
    switch (role) {
    case sectionRole:
        return false;
    case Qt::DisplayRole:
        return Format::tildePath(file.path, model_.home());
    case Qt::CheckStateRole:
    case Cells::tickableRole:
        return tickData(index, role);
    case Cells::captionsRole: {
        // Why the copy stays comes first: the line is cut at its end where the row is narrow.
        Cells::Captions captions;
        if (file.blockedReason) captions.push_back({Text::of(*file.blockedReason), 1});
        captions.push_back({QString::fromUtf8(Texts::modifiedAt).arg(Format::date(file.modified, true)), 1});
        if (file.mayShareBlocks) captions.push_back({QString::fromUtf8(Texts::mayShareStorage), 1});
        return QVariant::fromValue(captions);
    }
    case suggestedKeepRole:
        return file.path == group->suggestedKeep;
    case Cells::revealRole:
        return QByteArray::fromStdString(file.path);
    case Qt::ToolTipRole:
        // A reason is record text: plain, never markup.
        if (const std::string* reason = blockedReason(index.row())) return Text::forTooltip(Text::of(*reason));
        // Checked after the blocked reason, in the same order as whyItStays, so the tooltip and
        // the accessible description agree.
        if (isLocked(index.row())) return QString::fromUtf8(Texts::oneCopyStays);
        return {};
    case Qt::AccessibleDescriptionRole:
        return RowView::withRevealHint(whyItStays(index.row()));
    default:
        return {};
    }
}

Qt::ItemFlags DuplicatesModel::flags(const QModelIndex& index) const
{
    const Entry* entry = entryAt(index);
    if (entry == nullptr) return {};
    // A group's title row takes no part: the keys move from copy to copy. A locked copy's row stays
    // enabled: it can still be revealed.
    if (entry->file < 0) return Qt::NoItemFlags;
    // Without ItemIsSelectable, a copy can be current and ticked but not selected.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace VeltraneOrlet
