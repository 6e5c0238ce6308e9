/*
 * Builds file trees from plain lists of entries and checks that a finished tree is consistent.
 * makeTree feeds a FileTreeBuilder, remembering the node index of each folder path so that later
 * entries find their parent. brokenInvariant works out totals, descendant counts and child counts
 * again from the parent column and the files' sizes alone, then compares them with what the tree
 * reports.
 */
#include "tests/support/TreeFixture.hpp"

#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include <map>

namespace OrletTest {
using OrletCore::FileTree;
using OrletCore::FileTreeBuilder;
using OrletCore::NodeFlags;

FileTree makeTree(std::string rootPath, const std::vector<TreeEntry>& entries)
{
    FileTreeBuilder builder(std::move(rootPath));
    builder.addRoot({.flags = NodeFlags::folder, .inode = 1});
    std::map<std::string, std::int64_t> folders{{"", 0}};
    // Walks the folders before the last slash, adding those not yet known, and returns the index
    // of the innermost. For "Users/ann/a.mov" it looks up or adds "Users", then "Users/ann", and
    // returns the latter's index; for "a.mov" it finds no slash and returns the root, 0.
    const auto folderFor = [&](const std::string& path) {
        std::int64_t parent = 0;
        std::string sofar;
        std::size_t start = 0;
        while (start < path.size()) {
            const std::size_t slash = path.find('/', start);
            if (slash == std::string::npos) break;
            const std::string component = path.substr(start, slash - start);
            sofar += sofar.empty() ? component : "/" + component;
            auto it = folders.find(sofar);
            if (it == folders.end()) it = folders.emplace(sofar, builder.addFolder(parent, component)).first;
            parent = it->second;
            start = slash + 1;
        }
        return parent;
    };
    for (const TreeEntry& e : entries) {
        const std::int64_t parent = folderFor(e.path);
        const std::size_t slash = e.path.rfind('/');
        const std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
        const std::int64_t index = builder.add(parent, {.name = name,
                                                        .flags = e.flags,
                                                        .allocated = e.allocated,
                                                        .logical = e.logical,
                                                        .modifiedMinutes = e.modifiedMinutes,
                                                        .inode = e.inode,
                                                        .linkCount = e.links,
                                                        .kind = e.kind});
        // Later entries below this path now go under this node. List a folder before what it
        // holds: otherwise folderFor has already added a node for it, and this one comes on top.
        if (e.flags.contains(NodeFlags::folder)) folders[e.path] = index;
    }
    return std::move(builder).finish();
}

std::string brokenInvariant(const FileTree& tree)
{
    const auto n = static_cast<std::size_t>(tree.count());
    const auto sameLength = [n](const auto& column) { return column.size() == n; };
    // Lengths are checked first because the loops below index columns directly. childStart has one
    // element more than there are nodes.
    if (!sameLength(tree.nameStart()) || !sameLength(tree.nameLength()) || !sameLength(tree.allocatedBytes()) ||
        !sameLength(tree.logicalBytes()) || !sameLength(tree.modifiedMinutes()) || !sameLength(tree.inodes()) ||
        !sameLength(tree.linkCounts()) || !sameLength(tree.nodeFlags()) || !sameLength(tree.kinds()) ||
        !sameLength(tree.descendantCounts()) || tree.childStart().size() != n + 1)
        return "a column has the wrong length";
    std::vector<std::uint64_t> sums(n, 0);
    std::vector<std::uint32_t> below(n, 0), listed(n, 0);
    // Going from the last node down to 1 meets children before their parents, so sums[i] and
    // below[i] are complete when they are passed up. With folder 1 in root 0 and a file 2 of 10
    // bytes in folder 1, node 2 gives folder 1 a sum of 10 and a count of 1; node 1 then gives the
    // root 10 and 2.
    for (std::size_t i = n; i-- > 1;) {
        const std::uint32_t p = tree.parentIndex()[i];
        if (p == FileTree::noParent) continue;
        if (p >= i) return "node " + std::to_string(i) + " comes before its parent";
        const std::uint64_t own = tree.isFolder(static_cast<std::int64_t>(i)) ? sums[i] : tree.allocatedBytes()[i];
        sums[p] += own;
        below[p] += below[i] + 1;
        ++listed[p];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto node = static_cast<std::int64_t>(i);
        if (tree.isFolder(node) && tree.allocated(node) != sums[i]) return "folder " + std::to_string(i) + " total";
        if (tree.descendantCount(node) != below[i]) return "descendant count of " + std::to_string(i);
        const auto kids = tree.children(node);
        if (kids.size() != listed[i]) return "child list length of " + std::to_string(i);
        for (std::size_t k = 0; k < kids.size(); ++k) {
            if (tree.parentIndex()[kids[k]] != i) return "child list of " + std::to_string(i) + " holds a stranger";
            if (k > 0) {
                const std::uint64_t a = tree.allocated(kids[k - 1]), b = tree.allocated(kids[k]);
                // Larger children come first and equal sizes go by lower index: sizes 50, 50, 10
                // at indices 3, 7, 4 pass, while 7 before 3 is reported.
                if (a < b || (a == b && kids[k - 1] > kids[k])) return "child order of " + std::to_string(i);
            }
        }
    }
    return "";
}

} // namespace OrletTest
