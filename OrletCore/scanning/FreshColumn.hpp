#pragma once

#include "OrletCore/platform/PageMemory.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/scanning/TreeColumn.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace OrletCore {

// A piece of a column's memory that lies under one page table.
struct TableSpan {
    std::byte* first;
    std::size_t bytes;
};

// Adds the pieces of a range that each lie under one page table, in order.
inline void addTableSpans(std::byte* data, std::size_t bytes, std::vector<TableSpan>& spans)
{
    constexpr std::uintptr_t span = platform::pageTableSpan;
    auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = at + bytes;
    while (at < end) {
        const std::uintptr_t next = std::min(end, (at / span + 1) * span);
        spans.push_back({reinterpret_cast<std::byte*>(at), next - at});
        at = next;
    }
}

// Grows a column to `size` values in fresh memory and leaves the new ones unset, for a caller that
// writes them all. On a large tree the writes go side by side on a team, and so do the faults of
// the new pages; on one thread those faults would cost more than the writes.
template <typename T>
void growUnset(TreeColumn<T>& column, std::size_t size)
{
    if (size <= column.size()) return;
    column.reserve(size);
    column.resize(size);
}

// Grows a column as above, with spare pages moved first under the new values of a column large
// enough to be a mapping of its own.
template <typename T>
void growUnset(TreeColumn<T>& column, std::size_t size, platform::SparePages& spare)
{
    const std::size_t from = column.size();
    growUnset(column, size);
    if (size <= from || !LeaveUnset<T>::ownMapping(column.capacity())) return;
    spare.placeUnder(reinterpret_cast<std::byte*>(column.data() + from), (size - from) * sizeof(T));
}

// Grows a column to `size` values, the new ones zero, written a slice at a time on the team, with
// spare pages under them as above.
template <typename T>
void growZeroed(TreeColumn<T>& column, std::size_t size, platform::ParallelTeam& team, platform::SparePages& spare)
{
    const std::size_t from = column.size();
    growUnset(column, size, spare);
    if (size <= from) return;
    constexpr std::size_t slice = (std::size_t{1} << 19) / sizeof(T);
    team.forEachIndex((size - from + slice - 1) / slice, 1, [&](std::size_t k) {
        const std::size_t first = from + k * slice;
        std::memset(static_cast<void*>(column.data() + first), 0, (std::min(size, first + slice) - first) * sizeof(T));
    });
}

} // namespace OrletCore
