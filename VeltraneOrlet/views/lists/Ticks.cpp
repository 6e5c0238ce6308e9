#include "VeltraneOrlet/views/lists/Ticks.hpp"

#include <algorithm>
#include <iterator>

namespace VeltraneOrlet {

bool Ticks::set(const std::string& id, bool ticked)
{
    if (ticked) return ids_.insert(id).second;
    return ids_.erase(id) > 0;
}

std::set<std::string> Ticks::exchange(std::set<std::string> ids)
{
    std::swap(ids, ids_);
    return ids;
}

TickChange::TickChange(std::string_view id) : one_(id) {}

TickChange::TickChange(const std::set<std::string>& before, const std::set<std::string>& now)
{
    many_.reserve(std::max(before.size(), now.size()));
    std::set_symmetric_difference(before.begin(), before.end(), now.begin(), now.end(),
                                  std::inserter(many_, many_.end()));
    if (many_.size() == 1) {
        one_ = *many_.begin();
        many_.clear();
    }
}

bool TickChange::contains(std::string_view id) const
{
    if (many_.empty()) return id == one_ && one_.data() != nullptr;
    return many_.contains(id);
}

} // namespace VeltraneOrlet
