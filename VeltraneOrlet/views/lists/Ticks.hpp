#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace VeltraneOrlet {

// The tick set of a list: identifiers of ticked rows, kept while the rows change. An identifier
// whose row left the list stays until the set is cleared.
class Ticks {
public:
    // Looked up by any view of an identifier, without making a string of it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
    };
    using Ids = std::unordered_set<std::string, Hash, std::equal_to<>>;

    bool contains(std::string_view id) const { return ids_.contains(id); }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const Ids& ids() const { return ids_; }
    // Answers whether the set changed.
    bool set(const std::string& id, bool ticked);
    // Takes `ids` in place of the set, and gives the set it had.
    Ids exchange(Ids ids);

private:
    Ids ids_;
};

} // namespace VeltraneOrlet
