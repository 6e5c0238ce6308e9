#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <algorithm>

namespace VeltraneOrlet {

DuplicatesModel::DuplicatesModel(const AppModel& model, QObject* parent) : TickableModel(parent), model_(model)
{
    connect(&model, &AppModel::duplicateGroupsChanged, this, &DuplicatesModel::reload);
    reload();
}

void DuplicatesModel::reload()
{
    beginResetModel();
    entries_.clear();
    sectionRows_.clear();
    const auto& groups = model_.duplicateGroups();
    sectionRows_.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        sectionRows_.push_back(static_cast<int>(entries_.size()));
        entries_.push_back({static_cast<std::uint32_t>(g), -1});
        for (std::size_t f = 0; f < groups[g].files.size(); ++f)
            entries_.push_back({static_cast<std::uint32_t>(g), static_cast<std::int32_t>(f)});
    }
    endResetModel();
}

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
    if (entry.file >= static_cast<std::int32_t>(group.files.size())) return nullptr;
    return &group;
}

bool DuplicatesModel::isLocked(const OrletCore::DuplicateGroup& group, const OrletCore::DuplicateFile& file,
                              const Ticks& ticks)
{
    if (ticks.contains(file.path)) return false;
    std::size_t unticked = 0;
    for (const OrletCore::DuplicateFile& copy : group.files)
        if (!ticks.contains(copy.path) && ++unticked > 1) return false;
    return unticked == 1;
}

std::optional<TickableModel::Tick> DuplicatesModel::tickOf(const QModelIndex& index) const
{
    const Entry* entry = entryAt(index);
    if (entry == nullptr || entry->file < 0) return std::nullopt;
    const OrletCore::DuplicateGroup& group = *groupAt(*entry);
    const OrletCore::DuplicateFile& file = group.files[static_cast<std::size_t>(entry->file)];
    return Tick{&file.path, !isLocked(group, file, ticks())};
}

void DuplicatesModel::ticksShown(const TickChange& change, const QModelIndex& switched)
{
    // A copy's row shows its tick and whether it is locked: a switch may lock or unlock the other
    // copies of its group, whose rows change with it. A click changes its own group alone.
    std::vector<char> changed(entries_.size(), 0);
    const auto& groups = model_.duplicateGroups();
    const Entry* clicked = entryAt(switched);
    const std::size_t from = clicked != nullptr ? clicked->group : 0;
    const std::size_t to = clicked != nullptr ? clicked->group + 1 : groups.size();
    std::vector<char> now, before;
    for (std::size_t g = from; g < to && g < groups.size() && g < sectionRows_.size(); ++g) {
        const std::vector<OrletCore::DuplicateFile>& files = groups[g].files;
        if (std::none_of(files.begin(), files.end(), [&](const auto& file) { return change.contains(file.path); }))
            continue;
        now.assign(files.size(), 0);
        before.assign(files.size(), 0);
        std::size_t untickedNow = 0, untickedBefore = 0;
        for (std::size_t f = 0; f < files.size(); ++f) {
            now[f] = ticks().contains(files[f].path);
            before[f] = now[f] != change.contains(files[f].path);
            untickedNow += !now[f];
            untickedBefore += !before[f];
        }
        for (std::size_t f = 0; f < files.size(); ++f) {
            const auto row = static_cast<std::size_t>(sectionRows_[g]) + 1 + f;
            if (row >= entries_.size() || entries_[row].group != g) break; // the reload has not come yet
            const bool lockedNow = !now[f] && untickedNow == 1;
            const bool lockedBefore = !before[f] && untickedBefore == 1;
            if (now[f] != before[f] || lockedNow != lockedBefore) changed[row] = 1;
        }
    }
    tellRows(rowCount(), [&](int row) { return changed[static_cast<std::size_t>(row)] != 0; });
}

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
        Cells::Captions captions{{QString::fromUtf8(Texts::modifiedAt).arg(Format::date(file.modified, true)), 1}};
        if (file.mayShareBlocks) captions.push_back({QString::fromUtf8(Texts::mayShareStorage), 1});
        return QVariant::fromValue(captions);
    }
    case suggestedKeepRole:
        return file.path == group->suggestedKeep;
    case Cells::revealRole:
        return QByteArray::fromStdString(file.path);
    case Qt::ToolTipRole:
        if (isLocked(*group, file, ticks())) return QString::fromUtf8(Texts::oneCopyStays);
        return {};
    case Qt::AccessibleDescriptionRole:
        return RowView::withRevealHint(isLocked(*group, file, ticks()) ? QString::fromUtf8(Texts::oneCopyStays) : QString());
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
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace VeltraneOrlet
