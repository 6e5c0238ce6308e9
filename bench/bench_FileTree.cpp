// The file tree at whole-disk size: memory per node, finalising, detaching (also from a copy, as
// the model does after a trash session) and path lookup.
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"
#include "bench/Smoke.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;

// A ceiling on the node count as well as the target: `shape` stops in the middle of a folder when
// it is reached. The removal benchmarks also draw their node indices from this range.
const std::size_t wholeDisk = OrletBench::smokeRun() ? 50'000 : 5'000'000; // a smoke run builds a small one

// A deterministic tree shaped like a scanned disk: each folder lists 1 to 60 entries at once
// (consecutive indices, as a walk stores them), subfolders become rarer with depth, folders are
// read in a random order as parallel workers would, and names run from 6 to 32 bytes (19 on
// average, as on a typical /usr).
struct Shape {
    // The five vectors run in parallel: index i describes node i in each, so an entry must be
    // pushed to all of them. The root is node 0 with parent -1, and a parent has a smaller index
    // than its children.
    std::vector<std::int64_t> parent;
    std::vector<std::string> name;
    std::vector<bool> folder;
    std::vector<std::uint64_t> size;
    std::vector<int> depth;
};

// Built on the first call and then shared by the benchmarks. The generator's fixed seed makes
// repeated runs measure the same tree.
const Shape& shape()
{
    static const Shape s = [] {
        Shape out;
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> unit(0, 1);
        static const char* extensions[] = {".txt", ".jpg", ".mov", ".zip", ".so", ".h", ".c", ".json", "", ""};
        const auto makeName = [&](bool isFolder) {
            const std::size_t length = 6 + random() % 27;
            std::string n;
            while (n.size() < length) n += static_cast<char>('a' + random() % 26);
            // Two of the ten extensions are empty, so about a fifth of the files have none.
            if (!isFolder) {
                const std::string ext = extensions[random() % 10];
                // The extension overwrites the tail instead of being appended, so the drawn length
                // holds: a 10-letter name given ".json" keeps its first 5 letters. At least one
                // letter stays in front, even for the shortest names.
                n.replace(n.size() - std::min(n.size() - 1, ext.size()), ext.size(), ext);
            }
            return n;
        };
        out.parent.push_back(-1);
        out.name.emplace_back();
        out.folder.push_back(true);
        out.size.push_back(0);
        out.depth.push_back(0);
        std::vector<std::int64_t> unread{0};
        while (out.parent.size() < wholeDisk && !unread.empty()) {
            // The picked folder's slot is refilled from the back, which removes it in constant
            // time. The order this disturbs does not matter, as the next pick is random too.
            const std::size_t pick = random() % unread.size();
            const std::int64_t p = unread[pick];
            unread[pick] = unread.back();
            unread.pop_back();
            const int depth = out.depth[static_cast<std::size_t>(p)] + 1;
            // At depth 1 about 28% of entries are folders, at depth 8 it is 15%. From depth 15 the
            // floor of 2% applies, without which the share would reach zero at 16 and then turn
            // negative.
            const double folderShare = std::max(0.02, 0.3 * (1.0 - depth / 16.0));
            for (std::uint64_t k = 1 + random() % 60; k > 0 && out.parent.size() < wholeDisk; --k) {
                const bool isFolder = unit(random) < folderShare;
                out.parent.push_back(p);
                out.name.push_back(makeName(isFolder));
                out.folder.push_back(isFolder);
                // Whole multiples of 4096 bytes, from 4 KiB to 256 KiB; a folder has no size of
                // its own.
                out.size.push_back(isFolder ? 0 : 4096 * (1 + random() % 64));
                out.depth.push_back(depth);
                if (isFolder) unread.push_back(static_cast<std::int64_t>(out.parent.size() - 1));
            }
        }
        return out;
    }();
    return s;
}

// Returns the builder unfinished, so that `BM_Finalize` can time `finish` apart from the filling.
FileTreeBuilder filled()
{
    const Shape& s = shape();
    std::size_t nameBytes = 0;
    // Summed beforehand so that the builder is told both the node count and the name bytes before
    // the first add.
    for (const auto& n : s.name) nameBytes += n.size();
    FileTreeBuilder b("/System/Volumes/Data");
    b.reserve(s.parent.size(), nameBytes);
    b.addRoot({.flags = NodeFlags::folder, .inode = 2});
    // Starts at 1 because `addRoot` has already made node 0. Adding in index order puts each
    // parent before its children, and the inodes, from 101 up, are all distinct and never the
    // root's 2.
    for (std::size_t i = 1; i < s.parent.size(); ++i)
        b.add(s.parent[i], {.name = s.name[i],
                            .flags = s.folder[i] ? NodeFlags::folder : NodeFlags{},
                            .allocated = s.size[i],
                            .logical = s.size[i],
                            .modifiedMinutes = 28'000'000,
                            .inode = 100 + i});
    return b;
}

// Finished once and shared, so a benchmark that changes the tree must work on a clone.
const FileTree& bigTree()
{
    static const FileTree tree = filled().finish();
    return tree;
}

// Capacity rather than size, so room reserved but not filled counts as memory too.
template <typename T>
std::size_t bytesOf(const TreeColumn<T>& v)
{
    return v.capacity() * sizeof(T);
}

std::size_t footprint(const FileTree& t)
{
    std::size_t total = bytesOf(t.names()) + bytesOf(t.nameStart()) + bytesOf(t.nameLength()) +
                        bytesOf(t.parentIndex()) + bytesOf(t.allocatedBytes()) + bytesOf(t.logicalBytes()) +
                        bytesOf(t.modifiedMinutes()) + bytesOf(t.inodes()) + bytesOf(t.linkCounts()) +
                        bytesOf(t.nodeFlags()) + bytesOf(t.kinds()) + bytesOf(t.descendantCounts()) +
                        bytesOf(t.childStart()) + bytesOf(t.childList());
    // Hash containers: a bucket pointer each, and a node of key, value and link per element.
    total += t.protectedContainers().bucket_count() * 8 + t.protectedContainers().size() * 16;
    // The element sizes here are fixed figures, not `sizeof`, so they need adjusting when a
    // container's key or value type changes.
    total += t.aliasNodes().bucket_count() * 8 + t.aliasNodes().size() * 16;
    total += t.hardLinkSizes().bucket_count() * 8 + t.hardLinkSizes().size() * 32;
    total += t.hardLinkMembers().bucket_count() * 8 + t.hardLinkMembers().size() * 48;
    return total;
}

void BM_BytesPerNode(benchmark::State& state)
{
    const FileTree& tree = bigTree();
    for (auto _ : state) benchmark::DoNotOptimize(footprint(tree));
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.counters["bytesPerNode"] = static_cast<double>(footprint(tree)) / static_cast<double>(tree.count());
    state.counters["nameBytesPerNode"] = static_cast<double>(tree.names().size()) / static_cast<double>(tree.count());
}
// One pass is enough, since the result is in the counters and not in the time.
BENCHMARK(BM_BytesPerNode)->Iterations(1);

void BM_Finalize(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // `finish` consumes the builder, so each iteration needs a new one, filled while the clock
        // is stopped.
        FileTreeBuilder b = filled();
        state.ResumeTiming();
        FileTree tree = std::move(b).finish();
        benchmark::DoNotOptimize(tree.allocated(0));
        // Moving the tree into this inner scope frees it while the clock is stopped. Left to the
        // end of the loop body, it would be destroyed after timing resumes.
        state.PauseTiming();
        { FileTree gone = std::move(tree); }
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(wholeDisk);
}
BENCHMARK(BM_Finalize)->Unit(benchmark::kMillisecond)->Iterations(OrletBench::iterations(3));

void BM_Remove1000Scattered(benchmark::State& state)
{
    std::mt19937_64 random(7);
    for (auto _ : state) {
        state.PauseTiming();
        // Cloned outside the timing, so only the removal is measured; `BM_CloneThenRemove10`
        // counts the copy as well.
        FileTree tree = bigTree().clone();
        std::vector<std::int64_t> nodes;
        // Adding 1 keeps the root out of the draw. The same node may come twice, or lie beneath
        // another drawn folder.
        for (int k = 0; k < 1000; ++k) nodes.push_back(1 + static_cast<std::int64_t>(random() % (wholeDisk - 1)));
        state.ResumeTiming();
        tree.remove(nodes);
        benchmark::DoNotOptimize(tree.allocated(0));
        state.PauseTiming();
        { FileTree gone = std::move(tree); }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Remove1000Scattered)->Unit(benchmark::kMillisecond)->Iterations(OrletBench::iterations(5));

// What the model does on the main thread after a trash session: a copy of the tree without the
// few nodes that moved, so that work holding the old tree keeps it unchanged.
void BM_CloneThenRemove10(benchmark::State& state)
{
    // Seeded outside the loop, so each iteration removes other nodes while a repeated run draws
    // the same ones.
    std::mt19937_64 random(11);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::int64_t> nodes;
        for (int k = 0; k < 10; ++k) nodes.push_back(1 + static_cast<std::int64_t>(random() % (wholeDisk - 1)));
        state.ResumeTiming();
        FileTree tree = bigTree().clone();
        tree.remove(nodes);
        benchmark::DoNotOptimize(tree.allocated(0));
        state.PauseTiming();
        { FileTree gone = std::move(tree); }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloneThenRemove10)->Unit(benchmark::kMillisecond)->Iterations(OrletBench::iterations(5));

void BM_IndexOfPathDepth8(benchmark::State& state)
{
    const FileTree& tree = bigTree();
    const Shape& s = shape();
    std::vector<std::string> paths;
    // Takes the next node at depth 8 from each starting point, then skips ahead to spread the
    // paths over the tree: a hit at index 5000 makes the next search start at 5997.
    for (std::size_t i = 0; i < s.depth.size() && paths.size() < 1000; i += 997)
        for (std::size_t j = i; j < s.depth.size(); ++j)
            if (s.depth[j] == 8) {
                paths.push_back(tree.walkedPath(static_cast<std::int64_t>(j)));
                i = j;
                break;
            }
    const PathCanonicalizer canonicalizer{""};
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.indexOfPath(paths[k], canonicalizer));
        // Cycling through the paths keeps the lookup from being timed on a single one.
        k = (k + 1) % paths.size();
    }
    state.counters["paths"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_IndexOfPathDepth8);

} // namespace
