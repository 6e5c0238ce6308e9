#pragma once

#include "OrletCore/scanning/FileTree.hpp"

#include <cstdint>
#include <vector>

namespace OrletCore {

// The empty-folder rule: a folder counts as empty when it is readable, listed in full, not
// cloud-only and on the scanned volume, and every entry below it is either an empty folder or a
// file named ".DS_Store". A symbolic link, or an unreadable, cloud-only or other-volume entry
// anywhere below, makes it and every folder above it non-empty. The scanner's measurements and the
// empty-folder finder both judge by it.
struct EmptyFolderRule {
    // A node can count as empty only when these bits, masked, are exactly `folder`. The package
    // bit is left out, so a package is judged like any folder.
    static constexpr std::uint8_t folderMask =
        (NodeFlags::folder | NodeFlags::unreadable | NodeFlags::dataless | NodeFlags::otherVolume).rawValue();
    // Any of these bits on a child makes its parent non-empty.
    static constexpr std::uint8_t childMask =
        (NodeFlags::symlink | NodeFlags::unreadable | NodeFlags::dataless | NodeFlags::otherVolume).rawValue();

    // One entry per node: true where the node counts as an empty folder.
    static std::vector<bool> emptyMask(const FileTree& tree);
    // The tree's root counts as an empty folder and nothing in the tree was unreadable.
    static bool treeIsEmptyFolder(const FileTree& tree);
};

} // namespace OrletCore
