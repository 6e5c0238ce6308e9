// Finishing a tree once its producer has filled the columns: folder totals, child lists in order,
// hard-link owners and protected containers.
#include "OrletCore/scanning/FileTree.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/PageMemory.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/scanning/FileTreeParts.hpp"
#include "OrletCore/scanning/FreshColumn.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <functional>
#include <utility>

namespace OrletCore {
using FileTreeParts::sortUnique;
using FileTreeParts::teamFor;

namespace {

// Nodes a thread takes at a time in a pass over every node.
constexpr std::size_t nodesPerSlice = 1 << 16;

// Runs `work` on a thread of its own beside the caller's when the team has helpers (a large tree),
// else at once; the thread answered, if any, is the caller's to join.
platform::NamedThread alongside(const platform::ParallelTeam& team, const char* name, const std::function<void()>& work)
{
    if (team.size() > 1) return platform::NamedThread(name, platform::NamedThread::defaultStack, work);
    work();
    return {};
}

// Sorts keys whose set bits lie below `bits`, a byte at a time from the lowest; a byte that every
// key holds alike is passed over.
void radixSort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int bits)
{
    scratch.resize(keys.size());
    std::array<std::uint32_t, 256> count;
    for (int shift = 0; shift < bits; shift += 8) {
        count.fill(0);
        for (const std::uint64_t k : keys) ++count[k >> shift & 255];
        if (count[keys.front() >> shift & 255] == keys.size()) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) sum += std::exchange(c, sum);
        for (const std::uint64_t k : keys) scratch[count[k >> shift & 255]++] = k;
        keys.swap(scratch);
    }
}

// A node's name as text: its bytes when they are UTF-8, else their lossy decoding in `scratch`.
std::string_view nameText(std::string_view raw, std::string& scratch)
{
    if (Text::isValidUtf8(raw)) return raw;
    scratch = Text::decodeLossy(raw);
    return scratch;
}

} // namespace

FileTree FileTree::fromColumns(std::string rootPath, std::optional<std::string> requestedRootPath, Columns columns,
                               const Counts& counts)
{
    const std::size_t n = columns.parentIndex.size();
    return fromColumns(std::move(rootPath), std::move(requestedRootPath), std::move(columns), counts, teamFor(n));
}

FileTree FileTree::fromColumns(std::string rootPath, std::optional<std::string> requestedRootPath, Columns columns,
                               const Counts& counts, platform::ParallelTeam& team)
{
    const std::size_t n = columns.parentIndex.size();
    ORLET_CHECK(columns.nameStart.size() == n && columns.nameLength.size() == n && columns.allocatedBytes.size() == n &&
                    columns.logicalBytes.size() == n && columns.modifiedMinutes.size() == n &&
                    columns.inodes.size() == n && columns.linkCounts.size() == n && columns.nodeFlags.size() == n &&
                    columns.kinds.size() == n,
                "every column of a tree has one entry per node");
    ORLET_CHECK(n < noParent, "the tree outgrew 32-bit node indices");

    FileTree tree(std::move(rootPath), std::move(requestedRootPath));
    tree.names_ = std::move(columns.names);
    tree.nameStart_ = std::move(columns.nameStart);
    tree.nameLength_ = std::move(columns.nameLength);
    tree.parentIndex_ = std::move(columns.parentIndex);
    tree.allocatedBytes_ = std::move(columns.allocatedBytes);
    tree.logicalBytes_ = std::move(columns.logicalBytes);
    tree.modifiedMinutes_ = std::move(columns.modifiedMinutes);
    tree.inodes_ = std::move(columns.inodes);
    tree.linkCounts_ = std::move(columns.linkCounts);
    tree.nodeFlags_ = std::move(columns.nodeFlags);
    tree.kinds_ = std::move(columns.kinds);
    tree.aliasNodes_ = std::move(columns.aliasNodes);
    tree.unlistedFolders_ = std::move(columns.unlistedFolders);
    tree.device_ = counts.device;
    tree.unreadableCount_ = counts.unreadable;
    tree.datalessCount_ = counts.dataless;
    tree.otherVolumeCount_ = counts.otherVolume;

    for (const std::uint32_t i : columns.protectedNames)
        ORLET_CHECK(i >= 1 && i < n, "a protected name outside the tree, or the root's");
    tree.finalize(columns.protectedNames, team, columns.spare);
    return tree;
}

void FileTree::finalize(std::span<const std::uint32_t> protectedNames, platform::ParallelTeam& team,
                        platform::SparePages& spare)
{
    std::vector<std::vector<HardLinkCandidate>> linked;
    countChildren(team, spare, linked);
    // Where each child list starts, one running sum, is found on a thread of its own while the
    // hard-link owners are chosen: neither reads what the other writes.
    platform::NamedThread lists = alongside(team, "orlet.tree-lists", [this] { startChildLists(); });
    HardLinkGroups groups = groupHardLinks(linked, team);
    // Neither the owners nor the sums need the lookup of groups by inode, which a large tree fills
    // meanwhile on a thread of its own.
    const auto fillLookup = [&] {
        hardLinkSizes_.clear();
        hardLinkMembers_.clear();
        hardLinkSizes_.reserve(groups.inode.size());
        hardLinkMembers_.reserve(groups.inode.size());
        for (std::size_t g = 0; g < groups.inode.size(); ++g) {
            const std::span<const std::uint32_t> members = groups.members(g);
            hardLinkSizes_.emplace(groups.inode[g], groups.size[g]);
            hardLinkMembers_.emplace(groups.inode[g], std::vector<std::uint32_t>(members.begin(), members.end()));
        }
    };
    platform::NamedThread lookup = alongside(team, "orlet.tree-links", fillLookup);
    // No node belongs to two groups, so each group's owner is chosen on its own, blocks of groups
    // side by side, and the entries below the root that hold a group are found while its members'
    // parents are at hand.
    constexpr std::size_t groupsPerBlock = 256;
    std::vector<std::vector<std::uint32_t>> sharing((groups.inode.size() + groupsPerBlock - 1) / groupsPerBlock);
    team.forEachIndex(sharing.size(), 1, [&](std::size_t b) {
        std::vector<std::uint32_t> tops;
        for (std::size_t g = b * groupsPerBlock; g < std::min(groups.inode.size(), (b + 1) * groupsPerBlock); ++g) {
            assignHardLinkOwner(groups.members(g), groups.size[g]);
            addSharedTopLevelEntries(groups.members(g), tops, sharing[b]);
        }
    });
    topLevelSharingHardLinks_.clear();
    for (const std::vector<std::uint32_t>& found : sharing)
        topLevelSharingHardLinks_.insert(topLevelSharingHardLinks_.end(), found.begin(), found.end());
    sortUnique(topLevelSharingHardLinks_);
    protectedContainers_ = markProtectedContainers(protectedNames);
    if (lists.joinable()) lists.join();
    growZeroed(childList_, childStart_.back(), team, spare);
    sumAndPlaceChildren(team);
    sortChildLists(team);
    if (lookup.joinable()) lookup.join();
}

FileTree::HardLinkGroups FileTree::groupHardLinks(const std::vector<std::vector<HardLinkCandidate>>& found,
                                                  platform::ParallelTeam& team) const
{
    // Group by inode, members in index order. With several threads the candidates are spread over
    // 64 buckets by inode; each bucket is sorted by inode and index on its own, which leaves each
    // group as one run.
    const std::size_t buckets = team.size() == 1 ? 1 : 64;
    const auto bucketOf = [&](std::uint64_t inode) {
        return buckets == 1 ? 0 : static_cast<std::size_t>((inode * 0x9E3779B97F4A7C15u) >> 58);
    };
    std::vector<HardLinkGroups> bucketGroups(buckets); // each bucket's `start` holds only where its groups end
    team.forEachIndex(buckets, 1, [&](std::size_t b) {
        std::vector<HardLinkCandidate> candidates;
        for (const auto& slice : found)
            for (const HardLinkCandidate& c : slice)
                if (bucketOf(c.inode) == b) candidates.push_back(c);
        std::sort(candidates.begin(), candidates.end(), [](const HardLinkCandidate& x, const HardLinkCandidate& y) {
            return x.inode != y.inode ? x.inode < y.inode : x.index < y.index;
        });
        HardLinkGroups& groups = bucketGroups[b];
        for (std::size_t from = 0, end; from < candidates.size(); from = end) {
            end = from + 1;
            while (end < candidates.size() && candidates[end].inode == candidates[from].inode) ++end;
            if (end - from < 2) continue;
            std::uint64_t size = 0;
            for (std::size_t k = from; k < end; ++k) {
                groups.all.push_back(candidates[k].index);
                size = std::max(size, allocatedBytes_[candidates[k].index]);
            }
            groups.start.push_back(groups.all.size());
            groups.inode.push_back(candidates[from].inode);
            groups.size.push_back(size);
        }
    });
    HardLinkGroups groups;
    std::size_t members = 0, count = 0;
    for (const HardLinkGroups& bucket : bucketGroups) {
        members += bucket.all.size();
        count += bucket.inode.size();
    }
    groups.all.reserve(members);
    groups.start.reserve(count + 1);
    groups.inode.reserve(count);
    groups.size.reserve(count);
    groups.start.push_back(0);
    for (const HardLinkGroups& bucket : bucketGroups) {
        const std::size_t offset = groups.all.size();
        groups.all.insert(groups.all.end(), bucket.all.begin(), bucket.all.end());
        for (const std::size_t end : bucket.start) groups.start.push_back(offset + end);
        groups.inode.insert(groups.inode.end(), bucket.inode.begin(), bucket.inode.end());
        groups.size.insert(groups.size.end(), bucket.size.begin(), bucket.size.end());
    }
    return groups;
}

void FileTree::ancestry(std::uint32_t i, std::vector<std::uint32_t>& chain) const
{
    chain.clear();
    for (std::uint32_t n = i; n != 0 && n != noParent; n = parentIndex_[n]) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
}

bool FileTree::walkedPathLess(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) const
{
    // Both paths are the root's path followed by "/" and a name for each node down the chain, so
    // they are compared component by component as the byte streams they would join into.
    std::string scratchA, scratchB;
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        if (a[k] == b[k]) continue; // a folder both paths go through
        const std::string_view na = nameText(nameBytes(a[k]), scratchA), nb = nameText(nameBytes(b[k]), scratchB);
        const std::size_t shorter = std::min(na.size(), nb.size());
        for (std::size_t j = 0; j < shorter; ++j)
            if (na[j] != nb[j]) return static_cast<unsigned char>(na[j]) < static_cast<unsigned char>(nb[j]);
        if (na.size() == nb.size()) continue;
        // One name is a prefix of the other: the shorter path goes on with "/" or ends there.
        if (na.size() < nb.size())
            return k + 1 == a.size() || static_cast<unsigned char>('/') < static_cast<unsigned char>(nb[shorter]);
        return !(k + 1 == b.size() || static_cast<unsigned char>('/') < static_cast<unsigned char>(na[shorter]));
    }
    return a.size() < b.size();
}

void FileTree::assignHardLinkOwner(std::span<const std::uint32_t> members, std::uint64_t size)
{
    if (members.empty()) return;
    std::uint32_t owner = members.front();
    // Kept by each thread from one group to the next.
    static thread_local std::vector<std::uint32_t> ownerChain, candidateChain;
    ancestry(owner, ownerChain);
    for (const std::uint32_t m : members.subspan(1)) {
        ancestry(m, candidateChain);
        // Paths compare as unsigned bytes, a prefix first; among equal paths the earlier wins.
        if (walkedPathLess(candidateChain, ownerChain)) {
            owner = m;
            std::swap(ownerChain, candidateChain);
        }
    }
    for (const std::uint32_t m : members) {
        NodeFlags f(nodeFlags_[m]);
        if (m == owner) {
            allocatedBytes_[m] = size;
            f.remove(NodeFlags::linkCountedElsewhere);
        } else {
            allocatedBytes_[m] = 0;
            f.insert(NodeFlags::linkCountedElsewhere);
        }
        nodeFlags_[m] = f.rawValue();
    }
}

void FileTree::addSharedTopLevelEntries(std::span<const std::uint32_t> members, std::vector<std::uint32_t>& tops,
                                        std::vector<std::uint32_t>& shared) const
{
    tops.clear();
    for (const std::uint32_t member : members) {
        std::uint32_t top = member;
        while (parentIndex_[top] != 0 && parentIndex_[top] != noParent) top = parentIndex_[top];
        if (parentIndex_[top] == noParent) continue; // detached
        if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    }
    if (tops.size() >= 2) shared.insert(shared.end(), tops.begin(), tops.end());
}

std::unordered_set<std::uint32_t> FileTree::markProtectedContainers(std::span<const std::uint32_t> protectedNames) const
{
    std::unordered_set<std::uint32_t> marked;
    for (const std::uint32_t i : protectedNames) {
        for (std::uint32_t up = i; up != noParent;) {
            if (!marked.insert(up).second) break;
            if (up == 0) break;
            up = parentIndex_[up];
        }
    }
    return marked;
}

void FileTree::countChildren(platform::ParallelTeam& team, platform::SparePages& spare,
                             std::vector<std::vector<HardLinkCandidate>>& linked)
{
    const std::size_t n = parentIndex_.size();
    const std::size_t slices = (n + nodesPerSlice - 1) / nodesPerSlice;
    linked.assign(slices, {});
    TreeColumn<std::uint32_t>().swap(descendantCounts_);
    TreeColumn<std::uint32_t>().swap(childStart_);
    TreeColumn<std::uint32_t>().swap(childList_);
    growUnset(descendantCounts_, n, spare);
    growZeroed(childStart_, n + 1, team, spare);
    // One pass forward, a slice of nodes per thread. Siblings mostly follow one another, so each
    // run of them is counted with one addition.
    team.forEachIndex(slices, 1, [&](std::size_t k) {
        std::uint32_t runParent = noParent, run = 0;
        const auto countRun = [&] {
            if (run > 0) std::atomic_ref<std::uint32_t>(childStart_[runParent]).fetch_add(run, std::memory_order_relaxed);
        };
        for (std::size_t i = k * nodesPerSlice; i < std::min(n, (k + 1) * nodesPerSlice); ++i) {
            descendantCounts_[i] = 0;
            if (NodeFlags(nodeFlags_[i]).contains(NodeFlags::folder)) allocatedBytes_[i] = 0;
            else if (i > 0 && linkCounts_[i] >= 2) linked[k].push_back({static_cast<std::uint32_t>(i), inodes_[i]});
            const std::uint32_t p = i > 0 ? parentIndex_[i] : noParent;
            if (p == noParent) continue;
            if (p != runParent) {
                countRun();
                runParent = p;
                run = 0;
            }
            ++run;
        }
        countRun();
    });
}

void FileTree::startChildLists()
{
    const std::size_t n = parentIndex_.size();
    std::uint32_t running = 0;
    for (std::size_t p = 0; p < n; ++p) {
        running += childStart_[p];
        childStart_[p] = running;
    }
    childStart_[n] = running;
}

void FileTree::sumAndPlaceChildren(platform::ParallelTeam& team)
{
    // Parents precede children, so a backward pass over the nodes completes every node before it
    // is added to its parent. Each slice of nodes runs that pass on its own: a child adds itself to
    // a parent in the same slice at once, and what it owes a parent in an earlier slice is kept.
    // The same pass places each run of siblings at the end of its parent's group, which it then
    // moves back by the run's length, leaving childStart[p] holding the group's start; groups
    // spread over slices fill in any order, as the sort that follows orders every group fully.
    struct Owed {
        std::uint32_t to;
        std::uint32_t nodes;
        std::uint64_t bytes;
    };
    const std::size_t n = parentIndex_.size();
    const std::size_t slices = (n + nodesPerSlice - 1) / nodesPerSlice;
    std::vector<std::vector<Owed>> owedBy(slices);
    team.forEachIndex(slices, 1, [&](std::size_t taken) {
        const std::size_t k = slices - 1 - taken; // the last slices first, as the sums are handed down
        const std::size_t first = std::max<std::size_t>(k * nodesPerSlice, 1), end = std::min(n, (k + 1) * nodesPerSlice);
        const std::size_t base = k * nodesPerSlice;
        std::vector<Owed>& owed = owedBy[k];
        std::uint32_t runParent = noParent;
        std::size_t runEnd = end;
        const auto placeRun = [&](std::size_t runStart) {
            if (runParent == noParent || runStart == runEnd) return;
            const auto count = static_cast<std::uint32_t>(runEnd - runStart);
            const std::uint32_t at =
                std::atomic_ref<std::uint32_t>(childStart_[runParent]).fetch_sub(count, std::memory_order_relaxed) - count;
            for (std::uint32_t c = 0; c < count; ++c) childList_[at + c] = static_cast<std::uint32_t>(runStart + c);
        };
        for (std::size_t i = end; i-- > first;) {
            const std::uint32_t p = parentIndex_[i];
            if (p != runParent) {
                placeRun(i + 1);
                runParent = p;
                runEnd = i + 1;
            }
            if (p == noParent) continue;
            const std::uint64_t bytes = allocatedBytes_[i];
            const std::uint32_t nodes = descendantCounts_[i] + 1;
            if (p >= base) {
                allocatedBytes_[p] += bytes;
                descendantCounts_[p] += nodes;
            } else if (!owed.empty() && owed.back().to == p) {
                owed.back().bytes += bytes;
                owed.back().nodes += nodes;
            } else {
                owed.push_back({p, nodes, bytes});
            }
        }
        placeRun(first);
    });
    if (slices < 2) return;

    // What a slice is owed raises the nodes it is owed to and every folder above them in the
    // slice, which then owe the same to a parent in an earlier slice. Slices are settled from the
    // last, so all a slice is owed is known when its turn comes; within a slice the raised folders
    // are taken from the highest index down, so each is settled once, after everything below it.
    std::vector<std::vector<Owed>> owedTo(slices);
    for (const std::vector<Owed>& owed : owedBy)
        for (const Owed& o : owed) owedTo[o.to / nodesPerSlice].push_back(o);
    std::vector<Owed> raised(nodesPerSlice);
    std::vector<std::uint32_t> pending; // offsets into the slice, kept as a heap, highest first
    for (std::size_t k = slices; k-- > 0;) {
        const std::size_t base = k * nodesPerSlice;
        const auto raise = [&](std::size_t i, const Owed& o) {
            Owed& r = raised[i - base];
            if (r.nodes == 0) {
                pending.push_back(static_cast<std::uint32_t>(i - base));
                std::push_heap(pending.begin(), pending.end());
            }
            r.bytes += o.bytes;
            r.nodes += o.nodes;
        };
        for (const Owed& o : owedTo[k]) raise(o.to, o);
        while (!pending.empty()) {
            std::pop_heap(pending.begin(), pending.end());
            const std::size_t i = base + pending.back();
            pending.pop_back();
            const Owed r = std::exchange(raised[i - base], Owed{});
            allocatedBytes_[i] += r.bytes;
            descendantCounts_[i] += r.nodes;
            const std::uint32_t p = parentIndex_[i];
            if (i == 0 || p == noParent) continue;
            if (p >= base)
                raise(p, r);
            else
                owedTo[p / nodesPerSlice].push_back({p, r.nodes, r.bytes});
        }
    }
}

void FileTree::sortChildLists(platform::ParallelTeam& team)
{
    // Largest first; equal sizes keep ascending index order (the order the folder was listed in).
    // Indices are unique, so ordering by (size descending, index ascending) is the stable order,
    // and a group already in that order is left as it is. Groups are sorted as (size, index) keys
    // side by side, and large trees sort blocks of groups on several threads.
    const auto larger = [this](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t sa = allocatedBytes_[a], sb = allocatedBytes_[b];
        return sa != sb ? sa > sb : a < b;
    };
    const auto sortGroups = [&](std::size_t from, std::size_t to) {
        std::vector<std::uint64_t> packed, scratch;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed; // (bytes complemented, index)
        for (std::size_t p = from; p < to; ++p) {
            const auto first = childList_.begin() + childStart_[p], last = childList_.begin() + childStart_[p + 1];
            if (last - first < 2 || std::is_sorted(first, last, larger)) continue;
            // One number per child where both fit in 64 bits, which sorts faster than pairs: the
            // size's distance below the group's largest, then the index above the group's smallest.
            // Sizes are mostly whole blocks, so the low bits they all share are left out.
            std::uint64_t largest = 0, anyBits = 0;
            std::uint32_t lowest = *first, highest = *first;
            for (auto it = first; it != last; ++it) {
                largest = std::max(largest, allocatedBytes_[*it]);
                anyBits |= allocatedBytes_[*it];
                lowest = std::min(lowest, *it);
                highest = std::max(highest, *it);
            }
            const int shared = anyBits == 0 ? 0 : std::countr_zero(anyBits);
            const int indexBits = std::bit_width(highest - lowest);
            const int keyBits = std::bit_width(largest >> shared) + indexBits;
            if (keyBits <= 64) {
                packed.clear();
                for (auto it = first; it != last; ++it)
                    packed.push_back((largest - allocatedBytes_[*it]) >> shared << indexBits | (*it - lowest));
                if (packed.size() < 64)
                    std::sort(packed.begin(), packed.end());
                else
                    radixSort(packed, scratch, keyBits);
                const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
                for (std::size_t k = 0; k < packed.size(); ++k)
                    first[static_cast<std::ptrdiff_t>(k)] = lowest + static_cast<std::uint32_t>(packed[k] & indexMask);
                continue;
            }
            keyed.clear();
            for (auto it = first; it != last; ++it) keyed.emplace_back(~allocatedBytes_[*it], *it);
            std::sort(keyed.begin(), keyed.end());
            for (std::size_t k = 0; k < keyed.size(); ++k) first[static_cast<std::ptrdiff_t>(k)] = keyed[k].second;
        }
    };

    const std::size_t n = parentIndex_.size();
    constexpr std::size_t childrenPerBlock = 1 << 11;
    if (team.size() == 1 || childList_.size() < 4 * childrenPerBlock) {
        sortGroups(0, n);
        return;
    }
    // Block k holds the groups that start in its share of the child list, found by bisecting the
    // group starts, which rise with the parent.
    const std::size_t blocks = (childList_.size() + childrenPerBlock - 1) / childrenPerBlock;
    const auto blockStart = [&](std::size_t k) {
        if (k == blocks) return n;
        return static_cast<std::size_t>(
            std::lower_bound(childStart_.begin(), childStart_.begin() + static_cast<std::ptrdiff_t>(n), k * childrenPerBlock) -
            childStart_.begin());
    };
    team.forEachIndex(blocks, 1, [&](std::size_t k) { sortGroups(blockStart(k), blockStart(k + 1)); });
}

} // namespace OrletCore
