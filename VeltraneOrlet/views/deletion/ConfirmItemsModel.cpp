/*
 * Answers a list view's questions about a fixed set of deletion items, turning the record behind a
 * row into text for the role asked, at each call.
 */
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace VeltraneOrlet {

ConfirmItemsModel::ConfirmItemsModel(std::vector<OrletCore::DeletionItem> items, QObject* parent)
    : QAbstractListModel(parent), items_(std::move(items))
{
}

int ConfirmItemsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an item of this flat list, and items have no rows below them; 0 keeps a
    // view from finding the whole list again under each item.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ConfirmItemsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const OrletCore::DeletionItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case titleRole: return QString::fromStdString(item.title);
    case pathRole: return QString::fromStdString(item.url);
    case estimateRole:
        return QString::fromUtf8(Texts::aboutPrefix) + QString::fromStdString(OrletCore::ByteFormat::string(item.estimatedBytes));
    case keepRole:
        // An empty QVariant becomes an empty string in the row delegate, which then leaves out the
        // whole line, prefix included.
        if (!item.keep) return {};
        return QString::fromUtf8(Texts::keepingPrefix) + QString::fromStdString(item.keep->path);
    case noteRole: return item.note ? QVariant(QString::fromStdString(*item.note)) : QVariant();
    case idRole: return QString::fromStdString(item.id);
    case Qt::ToolTipRole:
        return Text::forTooltip(QString::fromStdString(item.url));
    default: return {};
    }
}

} // namespace VeltraneOrlet
