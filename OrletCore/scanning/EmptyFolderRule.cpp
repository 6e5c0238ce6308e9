#include "OrletCore/scanning/EmptyFolderRule.hpp"

namespace OrletCore {

std::vector<bool> EmptyFolderRule::emptyMask(const FileTree& tree)
{
    const std::int64_t n = tree.count();
    std::vector<bool> mask(static_cast<std::size_t>(n), false);
    const auto& flags = tree.nodeFlags();
    const auto& unlisted = tree.unlistedFolders();
    // Children come after their parents, so walking down from the last node decides every child
    // before its parent.
    for (std::int64_t i = n - 1; i >= 0; --i) {
        const auto u = static_cast<std::size_t>(i);
        if ((flags[u] & folderMask) != NodeFlags::folder.rawValue()) continue;
        // A folder whose listing a cancel cut short is not known to be empty.
        if (!unlisted.empty() && unlisted.contains(static_cast<std::uint32_t>(i))) continue;
        bool empty = true;
        for (const std::uint32_t child : tree.children(i)) {
            const std::uint8_t f = flags[child];
            if (f & childMask) empty = false;
            else if (f & NodeFlags::folder.rawValue()) empty = mask[child];
            else empty = tree.nameBytes(child) == ".DS_Store";
            if (!empty) break;
        }
        mask[u] = empty;
    }
    return mask;
}

bool EmptyFolderRule::treeIsEmptyFolder(const FileTree& tree)
{
    if (tree.count() == 0 || tree.unreadableCount() != 0) return false;
    if ((tree.nodeFlags()[0] & folderMask) != NodeFlags::folder.rawValue()) return false;
    return emptyMask(tree)[0];
}

} // namespace OrletCore
