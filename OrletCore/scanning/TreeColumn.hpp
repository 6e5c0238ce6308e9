#pragma once

#include "OrletCore/platform/PageMemory.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace OrletCore {

// Leaves a value made without arguments unset instead of zeroing it. A large column of a tree is
// grown to its full length and then written in full, a slice per thread; zeroing it first would
// touch every page once more, on one thread. A large column is a mapping of its own, so that pages
// given back elsewhere can be moved under it before it is written.
template <typename T>
struct LeaveUnset {
    // Whether room for `n` values is a mapping of its own.
    static constexpr bool ownMapping(std::size_t n) { return n >= (std::size_t{1} << 20) / sizeof(T); }

    using value_type = T;

    LeaveUnset() = default;
    template <typename U>
    constexpr LeaveUnset(const LeaveUnset<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (ownMapping(n)) return reinterpret_cast<T*>(platform::mapPages(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (ownMapping(n)) platform::unmapPages(reinterpret_cast<std::byte*>(p), n * sizeof(T));
        else std::allocator<T>().deallocate(p, n);
    }

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
constexpr bool operator==(const LeaveUnset<T>&, const LeaveUnset<U>&) noexcept
{
    return true;
}

// One value per node (or per name byte, or per child) of a tree. `resize` leaves the values it
// adds unset: whoever grows a column writes every new value.
template <typename T>
using TreeColumn = std::vector<T, LeaveUnset<T>>;

} // namespace OrletCore
