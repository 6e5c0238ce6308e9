#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "VeltraneOrlet/views/lists/RowRoles.hpp"

namespace VeltraneOrlet {

void TickableModel::setTicked(const std::string& id, bool ticked)
{
    if (!ticks_.set(id, ticked)) return;
    ticksShown(&id);
    emit ticksChanged();
}

void TickableModel::setTicks(std::set<std::string> ids)
{
    if (!ticks_.replace(std::move(ids))) return;
    ticksShown(nullptr);
    emit ticksChanged();
}

void TickableModel::clearTicks()
{
    if (!ticks_.clear()) return;
    ticksShown(nullptr);
    emit ticksChanged();
}

bool TickableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole) return false;
    const std::optional<Tick> tick = tickOf(index);
    // A blocked item, or the copy that has to stay, cannot be ticked.
    if (!tick || !tick->switchable) return false;
    setTicked(*tick->id, value.toInt() == Qt::Checked);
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
