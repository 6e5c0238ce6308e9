#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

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
    // Takes `ids` in place of the set, and gives the set it had.
    std::set<std::string> exchange(std::set<std::string> ids);

private:
    std::set<std::string> ids_;
};

// The identifiers whose ticks have just switched, on or off: each was ticked before exactly when
// it is not now. It holds views of identifiers that its maker keeps while it is read.
class TickChange {
public:
    explicit TickChange(std::string_view id);
    // The identifiers in one set of the two and not in the other.
    TickChange(const std::set<std::string>& before, const std::set<std::string>& now);

    bool contains(std::string_view id) const;

private:
    std::string_view one_; // when only one switched, the common case of a click
    std::unordered_set<std::string_view> many_;
};

} // namespace VeltraneOrlet
