#include "VeltraneOrlet/views/lists/Ticks.hpp"

namespace VeltraneOrlet {

bool Ticks::set(const std::string& id, bool ticked)
{
    if (ticked) return ids_.insert(id).second;
    return ids_.erase(id) > 0;
}

bool Ticks::replace(std::set<std::string> ids)
{
    if (ids == ids_) return false;
    ids_ = std::move(ids);
    return true;
}

bool Ticks::clear()
{
    if (ids_.empty()) return false;
    ids_.clear();
    return true;
}

} // namespace VeltraneOrlet
