#pragma once

#include "OrletCore/platform/PageMemory.hpp"
#include "OrletCore/platform/Parallel.hpp"

#include <cstddef>
#include <vector>

namespace OrletCore {

// Grows a column to `size` values, the new ones zero, in fresh memory whose pages are faulted on
// the team's threads before anything is written: on a large tree, faulting the new pages on one
// thread costs more than filling them.
template <typename T>
void growFresh(std::vector<T>& column, std::size_t size, platform::ParallelTeam& team)
{
    if (size <= column.size()) return;
    std::vector<T> grown;
    grown.reserve(size);
    platform::prefaultPages(reinterpret_cast<std::byte*>(grown.data()), size * sizeof(T), team);
    grown.assign(column.begin(), column.end());
    grown.resize(size);
    column.swap(grown);
}

} // namespace OrletCore
