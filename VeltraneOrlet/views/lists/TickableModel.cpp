/*
 * Keeps two records of the ticks in step: the set of ticked identifiers, and the tick each row
 * shows. A change goes to the set first; showTicks() then compares the rows with it, stores the
 * differences and hands the switched rows to ticksShown(), which by default emits dataChanged for
 * them. ticksChanged comes last, when both records agree. A subclass that replaces its rows has to
 * call readTicks(), the one place where the per-row record gets its size.
 */
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "VeltraneOrlet/views/lists/RowRoles.hpp"

#include <utility>

namespace VeltraneOrlet {

QModelIndex TickableModel::tickParent() const
{
    return {};
}

void TickableModel::setTicked(const std::string& id, bool ticked)
{
    switchTick(id, ticked, std::nullopt);
}

void TickableModel::setTicks(Ticks::Ids ids)
{
    // The set it had goes when this returns; sets of other sizes differ without a comparison.
    const Ticks::Ids before = ticks_.exchange(std::move(ids));
    if (before == ticks_.ids()) return;
    showTicks(0, shownRows(), [this](int row) { return isTicked(row); });
    emit ticksChanged();
}

void TickableModel::clearTicks()
{
    if (ticks_.empty()) return;
    ticks_.exchange({});
    showTicks(0, shownRows(), [](int) { return false; });
    emit ticksChanged();
}

void TickableModel::switchTick(const std::string& id, bool ticked, std::optional<int> row)
{
    // An identifier already in the asked state ends here, without a signal.
    if (!ticks_.set(id, ticked)) return;
    if (row) {
        // A click tells of its own row, which need not be looked for.
        showTicks(*row, *row + 1, [ticked](int) { return ticked; });
    } else {
        showTicks(0, shownRows(), [&](int at) {
            const std::string* rowID = idOfRow(at);
            // Each row with this identifier switches; the others answer with the tick they show
            // already, so they don't count as switched.
            return rowID != nullptr && *rowID == id ? ticked : shownTicked(at);
        });
    }
    emit ticksChanged();
}

template <typename Ticked>
void TickableModel::showTicks(int first, int end, Ticked ticked)
{
    std::vector<int> switched;
    for (int row = first; row < end; ++row) {
        const bool now = ticked(row);
        char& shown = shown_[static_cast<std::size_t>(row)];
        if ((shown != 0) == now) continue;
        shown = now;
        switched.push_back(row);
    }
    // Told after the loop, so a view that reads any row in answer finds its new tick.
    if (!switched.empty()) ticksShown(switched);
}

void TickableModel::readTicks()
{
    shown_.assign(static_cast<std::size_t>(tickRows()), 0);
    if (ticks_.empty()) return;
    for (std::size_t row = 0; row < shown_.size(); ++row) shown_[row] = isTicked(static_cast<int>(row));
}

bool TickableModel::isTicked(int row) const
{
    const std::string* id = idOfRow(row);
    return id != nullptr && ticks_.contains(*id);
}

std::optional<int> TickableModel::tickRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != 0 || index.model() != this || index.parent() != tickParent())
        return std::nullopt;
    const int row = index.row();
    // A row past the recorded ticks, or one without an identifier, counts as having no tick, so
    // callers may dereference idOfRow() for a row they get from here.
    if (static_cast<std::size_t>(row) >= shown_.size() || idOfRow(row) == nullptr) return std::nullopt;
    return row;
}

void TickableModel::ticksShown(const std::vector<int>& switched)
{
    tellRows(switched);
}

void TickableModel::tellRows(const std::vector<int>& rows)
{
    const QModelIndex parent = tickParent();
    for (std::size_t first = 0; first < rows.size();) {
        // Rows 2, 3, 4 and 7 give two signals: one for 2 to 4 and one for 7.
        std::size_t end = first + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
        emit dataChanged(index(rows[first], 0, parent), index(rows[end - 1], 0, parent), RowRoles::tickChanges());
        first = end;
    }
}

bool TickableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole) return false;
    const std::optional<int> row = tickRow(index);
    // A blocked item, or the copy that has to stay, cannot be ticked.
    if (!row || !switchable(*row)) return false;
    // The answer is true even when the row already had the asked tick.
    switchTick(*idOfRow(*row), value.toInt() == Qt::Checked, row);
    return true;
}

QVariant TickableModel::tickData(const QModelIndex& index, int role) const
{
    if (role != Qt::CheckStateRole && role != RowRoles::tickable) return {};
    const std::optional<int> row = tickRow(index);
    if (!row) return {};
    if (role == RowRoles::tickable) return switchable(*row);
    return shownTicked(*row) ? Qt::Checked : Qt::Unchecked;
}

} // namespace VeltraneOrlet
