/*
 * Turns the app model's rows of large and old items into table cells. No copy of the rows is kept
 * here: the overrides read model_.largeOldRows() by position each time they are asked. A change of
 * those rows or of the system items switch therefore ends in reload().
 */
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/scanning/FileKind.hpp"

#include <QStringList>

namespace VeltraneOrlet {
namespace {

using Column = ItemsModel::Column;
using Cells::Tone;

// The order must follow ColumnIndex after its leading tick, which has no entry here: the first
// entry belongs to name and the last to location, the values by which cell() picks its content.
std::vector<Column> largeOldColumns()
{
    return {
        {QString::fromUtf8(Texts::nameColumn), 220, 160, Column::Room::givesWay},
        {QString::fromUtf8(Texts::sizeColumn), 70},
        {QString::fromUtf8(Texts::lastUsedColumn), 190, 130}, // the date and its source whole in the pinned face
        {QString::fromUtf8(Texts::kindColumn), 110}, // "Disk images" whole in the pinned face
        {QString::fromUtf8(Texts::openByColumn), 80},
        {QString::fromUtf8(Texts::locationColumn), 160, 0, Column::Room::stretches},
    };
}

} // namespace

LargeOldModel::LargeOldModel(const AppModel& model, QObject* parent) : ItemsModel(largeOldColumns(), parent), model_(model)
{
    connect(&model, &AppModel::largeOldRowsChanged, this, &LargeOldModel::reload);
    reload();
}

void LargeOldModel::setShowSystemItems(bool show)
{
    if (show == showSystemItems_) return;
    showSystemItems_ = show;
    reload();
}

std::size_t LargeOldModel::sourceCount() const
{
    return model_.largeOldRows().size();
}

// The row must be below sourceCount(), as the access is unchecked. The reference points into the
// app model's own list, so it must not be held across a change of the rows.
const OrletCore::DeletionItem& LargeOldModel::sourceItem(std::size_t row) const
{
    return model_.largeOldRows()[row].item;
}

bool LargeOldModel::listed(std::size_t row) const
{
    return showSystemItems_ || !model_.largeOldRows()[row].item.blockedReason;
}

// The index counts the app model's rows, including those listed() holds back, so it is not the row
// number seen in the table.
QVariant LargeOldModel::cell(std::size_t index, int column, int role) const
{
    const OrletCore::LargeOldQuery::Row& row = model_.largeOldRows()[index];
    switch (column) {
    case name: {
        Cells::Captions captions;
        // Such a row is listed only while system items are shown; its caption then tells why it
        // cannot be moved.
        if (row.item.blockedReason) captions.push_back({Text::of(*row.item.blockedReason), 1});
        return nameCell(row.item, captions, role);
    }
    case size:
        return textCell(Text::of(OrletCore::ByteFormat::string(row.bytes)), Tone::primary, role, true);
    case lastUsed:
        return textCell(Format::date(row.lastUsed.date, false) + QString::fromUtf8(Texts::lastUsedSeparator) +
                            Text::of(row.lastUsed.label()),
                        Tone::secondary, role);
    case kind:
        return textCell(Text::of(OrletCore::FileKinds::title(row.kind)), Tone::secondary, role);
    case openBy: {
        if (row.openBy.empty()) return textCell(QString::fromUtf8(Texts::noneMark), Tone::tertiary, role);
        // Two names at most; the others are neither shown nor counted.
        QStringList names;
        for (std::size_t i = 0; i < row.openBy.size() && i < 2; ++i) names.push_back(Text::of(row.openBy[i].name));
        return textCell(names.join(QStringLiteral(", ")), Tone::primary, role);
    }
    case location:
        return folderLocationCell(row.item, model_.home(), role);
    // The tick column has no case of its own and would end here with an invalid value.
    default:
        return {};
    }
}

} // namespace VeltraneOrlet
