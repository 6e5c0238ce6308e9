#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace VeltraneOrlet {

// The tick set of a list: identifiers of ticked rows, kept while the rows change. An identifier
// whose row left the list stays until the set is cleared.
class Ticks {
public:
    bool contains(const std::string& id) const { return ids_.contains(id); }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::set<std::string>& ids() const { return ids_; }
    // Answers whether the set changed.
    bool set(const std::string& id, bool ticked);
    bool replace(std::set<std::string> ids);
    bool clear();

private:
    std::set<std::string> ids_;
};

} // namespace VeltraneOrlet
