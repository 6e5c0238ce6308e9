#pragma once

#include "OrletCore/scanning/FileTree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrletTest {

// One entry of a made-up tree, named by its path below the root ("Users/ann/Movies/a.mov").
struct TreeEntry {
    std::string path{};
    std::uint64_t allocated = 0;
    OrletCore::NodeFlags flags{}; // NodeFlags::folder for a folder
    std::uint64_t logical = 0;
    std::uint64_t inode = 0;
    std::uint16_t links = 1;
    std::int32_t modifiedMinutes = 0;
    std::optional<OrletCore::FileKind> kind{}; // nothing: decided from the name, as a scan does
};

// A finalised tree of a folder root, built without a disk the way a scan builds it. Entries are
// appended in the order given (the order their folders "listed" them); a folder on the way to an
// entry that was not given itself is made when first needed.
OrletCore::FileTree makeTree(std::string rootPath, const std::vector<TreeEntry>& entries);

// The invariants every finalised tree keeps: parents before children, column lengths, totals and
// descendant counts of every folder, child lists matching parents and ordered largest first.
// Returns the first broken one as a sentence, or "" when all hold.
std::string brokenInvariant(const OrletCore::FileTree& tree);

} // namespace OrletTest
