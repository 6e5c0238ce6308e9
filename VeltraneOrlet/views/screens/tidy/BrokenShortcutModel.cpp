/*
 * Feeds the broken-shortcut table straight from the rows the AppModel holds, keeping no copy of
 * them. The row count, the items and the cells are all read by position from the same list, so
 * they agree only while the view has been told of its latest change. That is why the constructor
 * ties the model's change signal to a reload before anything is shown.
 */
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

namespace VeltraneOrlet {
namespace {

using Column = ItemsModel::Column;
using Cells::Tone;

} // namespace

// Column 0, the tick, has no entry here: the list begins with the name and follows the order of
// ColumnIndex.
BrokenShortcutModel::BrokenShortcutModel(const AppModel& model, QObject* parent)
    : ItemsModel(
          {
              {QString::fromUtf8(Texts::nameColumn), 240, 160, Column::Room::givesWay},
              {QString::fromUtf8(Texts::pointedAtColumn), 200, 0, Column::Room::stretches},
              {QString::fromUtf8(Texts::locationColumn), 200, 0, Column::Room::stretches},
          },
          parent),
      model_(model)
{
    connect(&model, &AppModel::brokenShortcutRowsChanged, this, &BrokenShortcutModel::reload);
    // The signal tells only of later changes, so rows the model already holds need this first
    // load.
    reload();
}

std::size_t BrokenShortcutModel::sourceCount() const
{
    return model_.brokenShortcutRows().size();
}

const OrletCore::DeletionItem& BrokenShortcutModel::sourceItem(std::size_t row) const
{
    return model_.brokenShortcutRows()[row].item;
}

QVariant BrokenShortcutModel::cell(std::size_t index, int column, int role) const
{
    const OrletCore::BrokenShortcutFinder::Row& row = model_.brokenShortcutRows()[index];
    switch (column) {
    case name: {
        Cells::Captions captions;
        // A blocked reason takes the place of the note, so a row has one caption at most.
        if (row.item.blockedReason)
            captions.push_back({Text::of(*row.item.blockedReason), 2});
        else if (row.item.note)
            captions.push_back({Text::of(*row.item.note), 0});
        return nameCell(row.item, captions, role);
    }
    case pointedAt:
        // lastPath is optional and must be tested before it is read.
        if (!row.lastPath) return textCell(QString::fromUtf8(Texts::noneMark), Tone::secondary, role);
        return textCell(Format::tildePath(*row.lastPath, model_.home()), Tone::secondary, role, false,
                        Qt::ElideMiddle);
    case location:
        // A shortcut is shown where it is itself.
        return locationCell(Format::tildePath(row.item.url, model_.home()), row.item.url, role);
    default:
        return {};
    }
}

} // namespace VeltraneOrlet
