#pragma once

// What finishing and editing a tree both use; only FileTree's own sources include this.
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/scanning/FileTree.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrletCore::FileTreeParts {

// The shared team for a large tree; a small one is finished on the calling thread, which is quicker.
inline platform::ParallelTeam& teamFor(std::size_t nodes)
{
    return nodes < FileTree::parallelNodes ? platform::ParallelTeam::alone() : platform::ParallelTeam::shared();
}

inline void sortUnique(std::vector<std::uint32_t>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

} // namespace OrletCore::FileTreeParts
