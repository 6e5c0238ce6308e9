#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "VeltraneOrlet/views/lists/RowRoles.hpp"

namespace VeltraneOrlet {

void TickableModel::setTicked(const std::string& id, bool ticked)
{
    switchTick(id, ticked, {});
}

bool TickableModel::switchTick(const std::string& id, bool ticked, const QModelIndex& switched)
{
    if (!ticks_.set(id, ticked)) return false;
    ticksShown(TickChange(id), switched);
    emit ticksChanged();
    return true;
}

void TickableModel::setTicks(std::set<std::string> ids)
{
    if (ids == ticks_.ids()) return;
    const std::set<std::string> before = ticks_.exchange(std::move(ids));
    ticksShown(TickChange(before, ticks_.ids()), {});
    emit ticksChanged();
}

void TickableModel::clearTicks()
{
    if (ticks_.empty()) return;
    const std::set<std::string> before = ticks_.exchange({});
    ticksShown(TickChange(before, ticks_.ids()), {});
    emit ticksChanged();
}

void TickableModel::tellRange(int first, int last, const QModelIndex& parent)
{
    emit dataChanged(index(first, 0, parent), index(last, 0, parent), RowRoles::tickChanges());
}

bool TickableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole) return false;
    const std::optional<Tick> tick = tickOf(index);
    // A blocked item, or the copy that has to stay, cannot be ticked.
    if (!tick || !tick->switchable) return false;
    switchTick(*tick->id, value.toInt() == Qt::Checked, index);
    return true;
}

QVariant TickableModel::tickData(const QModelIndex& index, int role) const
{
    if (role != Qt::CheckStateRole && role != RowRoles::tickable) return {};
    const std::optional<Tick> tick = tickOf(index);
    if (!tick) return {};
    if (role == RowRoles::tickable) return tick->switchable;
    return ticks_.contains(*tick->id) ? Qt::Checked : Qt::Unchecked;
}

} // namespace VeltraneOrlet
