/*
 * Turns an uninstall plan into a two-level tree: section titles at the top, with deletion items
 * under the first and system-wide leftovers under the second. reset() copies the plan's lists in,
 * and data() and flags() then answer from those copies by first telling a title from a row and
 * then one section from the other. Ticks are keyed by item identifier; the base class reaches the
 * rows through idOfRow() and switchable(), and only items take part.
 */
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace VeltraneOrlet {
namespace {

using Kind = PlanModel::Kind;

// The first text present wins: the reason an item is blocked, then its note, then its general
// detail. A blocked item that also has a note therefore shows only the reason.
QString captionOf(const OrletCore::DeletionItem& item)
{
    if (item.blockedReason) return Text::of(*item.blockedReason);
    if (item.note) return Text::of(*item.note);
    return Text::of(item.detail);
}

QString titleOf(const OrletCore::DeletionItem& item)
{
    QString title = Text::of(item.title);
    if (item.root == OrletCore::AllowedRoot::applicationBundle) title += Text::of(Texts::theAppSuffix);
    return title;
}

} // namespace

PlanModel::PlanModel(QObject* parent) : TickableModel(parent) {}

void PlanModel::reset(const std::optional<OrletCore::UninstallPlan>& plan)
{
    beginResetModel();
    items_ = plan ? plan->items : std::vector<OrletCore::DeletionItem>();
    leftovers_ = plan ? plan->systemLeftovers : std::vector<OrletCore::Leftover>();
    // Ticks are read again between the begin and end of the reset, so views never meet the new
    // rows with tick states worked out for the old ones.
    readTicks();
    endResetModel();
}

int PlanModel::rowsUnder(int section) const
{
    return static_cast<int>(section == 0 ? items_.size() : leftovers_.size());
}

// The pointer leads into items_, so it holds only until the next reset(). A row outside the items,
// negative ones included, gives null.
const std::string* PlanModel::idOfRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return nullptr;
    return &items_[static_cast<std::size_t>(row)].id;
}

bool PlanModel::switchable(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < items_.size() && items_[static_cast<std::size_t>(row)].isSelectable();
}

std::vector<OrletCore::DeletionItem> PlanModel::tickedItems() const
{
    return tickedAmong(items_.size(), [this](std::size_t i) -> const OrletCore::DeletionItem& { return items_[i]; });
}

std::uint64_t PlanModel::tickedBytes() const
{
    std::uint64_t sum = 0;
    // Adds up the items whose tick is shown, by row; a ticked identifier that has no row in the
    // present plan adds nothing.
    for (std::size_t row = 0; row < items_.size(); ++row)
        if (shownTicked(static_cast<int>(row))) sum += items_[row].estimatedBytes;
    return sum;
}

QVariant PlanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (isTop(index)) {
        if (role == kindRole) return static_cast<int>(Kind::section);
        if (role == Qt::DisplayRole) return Text::of(index.row() == 0 ? Texts::movesWhenTicked : Texts::systemWideLeftovers);
        return {};
    }
    const std::size_t row = static_cast<std::size_t>(index.row());
    if (topOf(index) == 1) {
        const OrletCore::Leftover& leftover = leftovers_[row];
        switch (role) {
        case kindRole: return static_cast<int>(Kind::leftover);
        case Qt::DisplayRole: return Text::of(leftover.path);
        case Qt::ToolTipRole: return Text::forTooltip(Text::of(leftover.path));
        default: return {};
        }
    }
    const OrletCore::DeletionItem& item = items_[row];
    switch (role) {
    case kindRole: return static_cast<int>(Kind::item);
    case Qt::DisplayRole: return titleOf(item);
    case captionRole: return captionOf(item);
    // The size is blank only when both conditions hold: a blocked item with 0 bytes shows nothing,
    // while an unblocked item with 0 bytes, or a blocked one with a known size, is formatted as
    // usual.
    case sizeRole:
        // An item the policy refuses is not measured: it has no size to show, not a size of zero.
        if (item.blockedReason && item.estimatedBytes == 0) return QString();
        return Text::of(OrletCore::ByteFormat::string(item.estimatedBytes));
    // The path travels as raw bytes, not as display text, so revealing an item does not depend on
    // a text conversion.
    case revealRole: return QByteArray::fromStdString(item.url);
    case Qt::CheckStateRole:
    case RowRoles::tickable: return tickData(index, role);
    case Qt::ToolTipRole: return Text::forTooltip(Text::of(item.url) + QLatin1Char('\n') + captionOf(item));
    case Qt::AccessibleDescriptionRole: return RowView::withRevealHint(captionOf(item));
    default: return {};
    }
}

Qt::ItemFlags PlanModel::flags(const QModelIndex& index) const
{
    // A section's title takes no part: the keys move from item to item.
    if (!index.isValid() || isTop(index)) return Qt::NoItemFlags;
    // An index without a tick row stays enabled but gets no check box; an item gets one only while
    // switchable() allows it.
    const std::optional<int> row = tickRow(index);
    if (!row) return leaf(Qt::ItemIsEnabled);
    return leaf(Qt::ItemIsEnabled | (switchable(*row) ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
}

} // namespace VeltraneOrlet
