/*
 * Changes the set of ticked identifiers, where insert and erase themselves report whether anything
 * changed.
 */
#include "VeltraneOrlet/views/lists/Ticks.hpp"

#include <utility>

namespace VeltraneOrlet {

bool Ticks::set(const std::string& id, bool ticked)
{
    if (ticked) return ids_.insert(id).second;
    return ids_.erase(id) > 0;
}

Ticks::Ids Ticks::exchange(Ids ids)
{
    std::swap(ids, ids_);
    return ids;
}

} // namespace VeltraneOrlet
