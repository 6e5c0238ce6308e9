// Changing a finished tree: detaching nodes and bringing what depends on them up to date, and
// freeing a large tree quickly.
#include "OrletCore/scanning/FileTree.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/PageMemory.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/scanning/FileTreeParts.hpp"
#include "OrletCore/scanning/FreshColumn.hpp"

#include <utility>
#include <vector>

namespace OrletCore {
using FileTreeParts::sortUnique;
using FileTreeParts::teamFor;

void FileTree::freeInParallel(FileTree tree)
{
    if (tree.count() < static_cast<std::int64_t>(parallelNodes)) return;
    // The lookups are tens of thousands of small blocks that one thread frees one by one (about
    // 10 ms for four million nodes, longer than all the columns take). They go to a thread of
    // their own, which the caller does not wait for: a process that ends next leaves them to the
    // system, which takes the heap back in whole pages.
    struct Lookups {
        decltype(tree.hardLinkMembers_) hardLinkMembers;
        decltype(tree.hardLinkSizes_) hardLinkSizes;
        decltype(tree.protectedContainers_) protectedContainers;
        decltype(tree.aliasNodes_) aliasNodes;
        decltype(tree.unlistedFolders_) unlistedFolders;
    };
    platform::NamedThread::destroyDetached(
        "orlet.free", Lookups{std::move(tree.hardLinkMembers_), std::move(tree.hardLinkSizes_),
                              std::move(tree.protectedContainers_), std::move(tree.aliasNodes_),
                              std::move(tree.unlistedFolders_)});
    // The columns' pages are given back on the shared team, a page table's span at a time, so that
    // no two threads take turns on one table's lock. The tree owns these bytes and reads none of
    // them again, so they may read as zero meanwhile; what is left to free afterwards is quick.
    std::vector<TableSpan> slices;
    const auto slice = [&](auto& column) {
        addTableSpans(reinterpret_cast<std::byte*>(column.data()), column.capacity() * sizeof(*column.data()), slices);
    };
    slice(tree.names_);
    slice(tree.nameStart_);
    slice(tree.nameLength_);
    slice(tree.parentIndex_);
    slice(tree.allocatedBytes_);
    slice(tree.logicalBytes_);
    slice(tree.modifiedMinutes_);
    slice(tree.inodes_);
    slice(tree.linkCounts_);
    slice(tree.nodeFlags_);
    slice(tree.kinds_);
    slice(tree.descendantCounts_);
    slice(tree.childStart_);
    slice(tree.childList_);
    platform::ParallelTeam::shared().forEachIndex(slices.size(), 1, [&](std::size_t k) {
        platform::discardPages(slices[k].first, slices[k].bytes);
    });
}

void FileTree::recomputeSums()
{
    const std::size_t n = parentIndex_.size();
    descendantCounts_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (NodeFlags(nodeFlags_[i]).contains(NodeFlags::folder)) allocatedBytes_[i] = 0;
    // Parents precede children, so one backward pass completes every node before its parent.
    for (std::size_t i = n; i-- > 1;) {
        const std::uint32_t p = parentIndex_[i];
        if (p == noParent) continue;
        allocatedBytes_[p] += allocatedBytes_[i];
        descendantCounts_[p] += descendantCounts_[i] + 1;
    }
}

void FileTree::pruneChildLists()
{
    // Groups are stored in parent order, so dropping detached entries can compact in place.
    const std::size_t n = parentIndex_.size();
    std::uint32_t write = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint32_t begin = childStart_[p], end = childStart_[p + 1];
        childStart_[p] = write;
        for (std::uint32_t k = begin; k < end; ++k)
            if (parentIndex_[childList_[k]] == p) childList_[write++] = childList_[k];
    }
    childStart_[n] = write;
    childList_.resize(write);
    sortChildLists(teamFor(n));
}

void FileTree::remove(std::span<const std::int64_t> nodes)
{
    bool changed = false;
    for (const std::int64_t i : nodes) {
        if (i < 1 || i >= count()) continue;
        std::uint32_t& p = parentIndex_[static_cast<std::size_t>(i)];
        if (p == noParent) continue;
        p = noParent;
        changed = true;
    }
    if (!changed) return;

    std::vector<std::uint32_t> attached, tops;
    topLevelSharingHardLinks_.clear();
    for (const auto& [inode, members] : hardLinkMembers_) {
        attached.clear();
        for (const std::uint32_t m : members)
            if (isAttached(m)) attached.push_back(m);
        if (!attached.empty() && attached.size() < members.size()) assignHardLinkOwner(attached, hardLinkSizes_.at(inode));
        addSharedTopLevelEntries(attached, tops, topLevelSharingHardLinks_);
    }
    sortUnique(topLevelSharingHardLinks_);
    // The same result as building the child lists anew, without re-sorting what kept its order.
    recomputeSums();
    pruneChildLists();
}

} // namespace OrletCore
