/*
 * Presents a source of deletion items as a table with a tick column in front. `reload` asks the
 * subclass which source rows are listed and keeps their numbers in `listed_`; from then on a
 * view's row is turned into a source row through `sourceRow` before an item is read. Column 0 is
 * answered here, and the others go to the subclass's `cell`, which can build its answers with the
 * static cell helpers. A change in the source or the filter needs another `reload`.
 */
#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/support/PathComponents.hpp"

namespace VeltraneOrlet {

using namespace Cells;

ItemsModel::ItemsModel(std::vector<Column> columns, QObject* parent) : TickableModel(parent), columns_(std::move(columns))
{
    // The tick column goes in front, so the first column a subclass names is section 1, and `cell`
    // is asked for columns from 1 on.
    columns_.insert(columns_.begin(), Column{QString(), 24});
}

void ItemsModel::reload()
{
    beginResetModel();
    listed_.clear();
    const std::size_t count = sourceCount();
    listed_.reserve(count);
    // With four source rows of which the second is not listed, `listed_` becomes 0, 2, 3, and view
    // row 1 stands for source row 2.
    for (std::size_t row = 0; row < count; ++row)
        if (listed(row)) listed_.push_back(row);
    // Read inside the reset, so that views find the ticks in place when they ask again at its end.
    readTicks();
    endResetModel();
}

bool ItemsModel::listed(std::size_t) const
{
    // Lists everything unless a subclass narrows it.
    return true;
}

std::optional<std::size_t> ItemsModel::sourceRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= listed_.size()) return std::nullopt;
    const std::size_t source = listed_[static_cast<std::size_t>(row)];
    // The source may have shrunk since the last `reload`; a row that points past its end then
    // counts as absent instead of being read.
    if (source >= sourceCount()) return std::nullopt;
    return source;
}

std::optional<std::size_t> ItemsModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid()) return std::nullopt;
    return sourceRow(index.row());
}

const std::string* ItemsModel::idOfRow(int row) const
{
    const std::optional<std::size_t> source = sourceRow(row);
    // Points into the source's own item, so it must not be kept beyond a change of the source.
    // Null when the row stands for nothing.
    return source ? &sourceItem(*source).id : nullptr;
}

bool ItemsModel::switchable(int row) const
{
    const std::optional<std::size_t> source = sourceRow(row);
    return source && sourceItem(*source).isSelectable();
}

std::vector<OrletCore::DeletionItem> ItemsModel::tickedItems() const
{
    // Hands over the whole source and not `listed_`, so a ticked item that a filter hides is still
    // considered.
    return tickedAmong(sourceCount(), [this](std::size_t row) -> const OrletCore::DeletionItem& { return sourceItem(row); });
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    const std::optional<std::size_t> row = sourceRow(index);
    if (!row) return {};
    // The subclass gets the source row, not the row in the view.
    if (index.column() > 0) return cell(*row, index.column(), role);

    const OrletCore::DeletionItem& item = sourceItem(*row);
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::tick);
    case Qt::CheckStateRole:
    case tickableRole:
        return tickData(index, role);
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

Qt::ItemFlags ItemsModel::flags(const QModelIndex& index) const
{
    if (!sourceRow(index)) return {};
    // No cell carries `Qt::ItemIsSelectable`, so views cannot select rows of this model; ticks do
    // that work.
    if (index.column() > 0) return Qt::ItemIsEnabled;
    // A blocked item's tick is shown but cannot be switched; its row can still be reached to read why.
    if (!switchable(index.row())) return Qt::ItemIsEnabled;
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
        // Kept as bytes, so a path that is not valid text still reaches the file manager
        // unchanged.
        return QByteArray::fromStdString(revealed);
    case Qt::ToolTipRole:
        return Text::forTooltip(shown + QLatin1Char('\n') + RowView::revealHint());
    case Qt::AccessibleDescriptionRole:
        return RowView::revealHint();
    default:
        return {};
    }
}

QVariant ItemsModel::folderLocationCell(const OrletCore::DeletionItem& item, const std::string& home, int role)
{
    // Shows the folder but reveals the item in it: for /data/a/b.txt the text is made from
    // /data/a, while the revealed path stays /data/a/b.txt.
    return locationCell(Format::tildePath(OrletCore::PathComponents::parent(item.url), home), item.url, role);
}

} // namespace VeltraneOrlet
