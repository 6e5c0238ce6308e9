#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowList.hpp"

namespace VeltraneOrlet::CleanupList {

ItemsModel::ItemsModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    columns_.insert(columns_.begin(), Column{QString(), 24});
}

void ItemsModel::reload()
{
    beginResetModel();
    listed_.clear();
    const std::size_t count = sourceCount();
    listed_.reserve(count);
    for (std::size_t row = 0; row < count; ++row)
        if (listed(row)) listed_.push_back(row);
    endResetModel();
}

bool ItemsModel::listed(std::size_t) const
{
    return true;
}

void ItemsModel::setTicked(const std::string& id, bool ticked)
{
    if (!ticks_.set(id, ticked)) return;
    // A tick shows in one cell; finding its row is a search, and the tick column is narrow.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    emit ticksChanged();
}

void ItemsModel::clearTicks()
{
    if (!ticks_.clear()) return;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    emit ticksChanged();
}

std::vector<OrletCore::DeletionItem> ItemsModel::tickedItems() const
{
    std::vector<OrletCore::DeletionItem> items;
    const std::size_t count = sourceCount();
    for (std::size_t row = 0; row < count && items.size() < ticks_.size(); ++row) {
        const OrletCore::DeletionItem& item = sourceItem(row);
        if (ticks_.contains(item.id)) items.push_back(item);
    }
    return items;
}

int ItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

int ItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    // The source may have changed a moment before the reload that follows it.
    if (!index.isValid() || index.row() >= rowCount() || sourceRow(index.row()) >= sourceCount()) return {};
    const std::size_t row = sourceRow(index.row());
    if (index.column() > 0) return cell(row, index.column(), role);

    const OrletCore::DeletionItem& item = sourceItem(row);
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::tick);
    case Qt::CheckStateRole:
        return ticks_.contains(item.id) ? Qt::Checked : Qt::Unchecked;
    case tickableRole:
        return item.isSelectable();
    case Qt::ToolTipRole:
        // An item that cannot be moved says why; record text is plain, never markup.
        if (item.blockedReason) return Text::forTooltip(Text::of(*item.blockedReason));
        return {};
    case Qt::AccessibleTextRole:
        return Text::of(item.title);
    case Qt::AccessibleDescriptionRole:
        if (item.blockedReason) return Text::of(*item.blockedReason);
        return {};
    default:
        return {};
    }
}

bool ItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
    const OrletCore::DeletionItem& item = sourceItem(sourceRow(index.row()));
    setTicked(item.id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount() || sourceRow(index.row()) >= sourceCount()) return {};
    if (index.column() > 0) return Qt::ItemIsEnabled;
    // A blocked item's tick is shown but cannot be switched; its row can still be reached to read why.
    if (!sourceItem(sourceRow(index.row())).isSelectable()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return columns_[static_cast<std::size_t>(section)].title;
}

QVariant ItemsModel::nameCell(const OrletCore::DeletionItem& item, const Captions& captions, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::name);
    case Qt::DisplayRole:
        return Text::of(item.title);
    case captionsRole:
        return QVariant::fromValue(captions);
    default:
        return {};
    }
}

QVariant ItemsModel::textCell(const QString& text, Tone tone, int role, bool monospaceDigits, Qt::TextElideMode elide)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::text);
    case Qt::DisplayRole:
        return text;
    case toneRole:
        return static_cast<int>(tone);
    case monospaceDigitsRole:
        return monospaceDigits;
    case elideRole:
        return static_cast<int>(elide);
    case Qt::ToolTipRole:
        // A path cut in the middle can still be read whole.
        if (elide == Qt::ElideMiddle) return Text::forTooltip(text);
        return {};
    default:
        return {};
    }
}

QVariant ItemsModel::locationCell(const QString& shown, const std::string& revealed, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::location);
    case Qt::DisplayRole:
        return shown;
    case toneRole:
        return static_cast<int>(Tone::accent);
    case elideRole:
        return static_cast<int>(Qt::ElideMiddle);
    case revealRole:
        return QByteArray::fromStdString(revealed);
    case Qt::ToolTipRole:
        return Text::forTooltip(shown + QLatin1Char('\n') + RowList::revealHint());
    case Qt::AccessibleDescriptionRole:
        return RowList::revealHint();
    default:
        return {};
    }
}

QVariant ItemsModel::revealCell(const std::string& revealed, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::reveal);
    case revealRole:
        return QByteArray::fromStdString(revealed);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return RowList::revealHint();
    case Qt::AccessibleTextRole:
        return Text::of(Texts::showInFileManager);
    default:
        return {};
    }
}

} // namespace VeltraneOrlet::CleanupList
