/*
 * Presents the AppModel's empty-folder rows as table cells, without storing any of them. Count,
 * item and cell all index the model's current list, and a change signal from the model leads to a
 * reload so that the positions stay in step. The cells add only wording: captions, an approximate
 * size, a date and a location.
 */
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace VeltraneOrlet {
namespace {

using Column = ItemsModel::Column;
using Cells::Tone;

} // namespace

// The titles follow ColumnIndex from name on; the tick's column 0 is not among them.
EmptyFolderModel::EmptyFolderModel(const AppModel& model, QObject* parent)
    : ItemsModel(
          {
              {QString::fromUtf8(Texts::nameColumn), 240, 160, Column::Room::givesWay},
              {QString::fromUtf8(Texts::sizeColumn), 110},
              {QString::fromUtf8(Texts::lastModifiedColumn), 120},
              {QString::fromUtf8(Texts::locationColumn), 160, 0, Column::Room::stretches},
          },
          parent),
      model_(model)
{
    connect(&model, &AppModel::emptyFolderRowsChanged, this, &EmptyFolderModel::reload);
    // Loads what the model holds already, since the signal speaks only of changes after the
    // connection.
    reload();
}

std::size_t EmptyFolderModel::sourceCount() const
{
    return model_.emptyFolderRows().size();
}

const OrletCore::DeletionItem& EmptyFolderModel::sourceItem(std::size_t row) const
{
    return model_.emptyFolderRows()[row].item;
}

QVariant EmptyFolderModel::cell(std::size_t index, int column, int role) const
{
    const OrletCore::EmptyFolderFinder::Row& row = model_.emptyFolderRows()[index];
    switch (column) {
    case name: {
        Cells::Captions captions;
        // The count is told from two up: a nestedCount of 1 adds no caption, 3 adds one with the
        // number 3.
        if (row.nestedCount >= 2)
            captions.push_back({Text::counted(Texts::holdsEmptyFolders, row.nestedCount), 0});
        // Added after the count and not instead of it, so a blocked folder with several nested
        // ones has both captions, the count first.
        if (row.item.blockedReason) captions.push_back({Text::of(*row.item.blockedReason), 1});
        return nameCell(row.item, captions, role);
    }
    case size:
        return textCell(QString::fromUtf8(Texts::aboutSize).arg(Text::of(OrletCore::ByteFormat::string(row.bytes))),
                        Tone::secondary, role, true);
    case modified:
        return textCell(Format::date(row.modified, false), Tone::secondary, role);
    case location:
        return folderLocationCell(row.item, model_.home(), role);
    default:
        return {};
    }
}

} // namespace VeltraneOrlet
