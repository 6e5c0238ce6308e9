// Treemap tiles of a large tree as the map asks for them (the focus at the root of a 1164 x 744
// canvas, folders opening down to depth 3, at most 6000 tiles), and hit-testing the pointer
// against the whole tile list.
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"
#include "OrletCore/treemap/TreemapLayout.hpp"
#include "OrletCore/treemap/TreemapModel.hpp"
#include "bench/Smoke.hpp"
#include "tests/support/SyntheticTree.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;

constexpr TreemapRect mapRect{0, 0, 1164 - 16, 744 - 16};
constexpr std::int64_t maxDepth = 3;
constexpr std::int64_t tileLimit = 6000;

// 100 folders of 100 folders of 100 files of similar sizes: 1,010,101 nodes, so many items are
// big enough to draw that the tile limit decides where the layout stops.
FileTree regularTree()
{
    FileTreeBuilder builder("/Regular");
    builder.addRoot({.flags = NodeFlags::folder});
    std::uint64_t serial = 0;
    for (int i = 0; i < 100; ++i) {
        const std::int64_t outer = builder.addFolder(0, "Outer" + std::to_string(i));
        for (int j = 0; j < 100; ++j) {
            const std::int64_t inner = builder.addFolder(outer, "Inner" + std::to_string(j));
            for (int k = 0; k < 100; ++k) {
                const std::uint64_t size = 4096 * (100 + (++serial * 2654435761u) % 400);
                builder.addFile(inner, "file" + std::to_string(k) + ".dat", size, size);
            }
        }
    }
    return std::move(builder).finish();
}

// Shape 0: folders of up to 60 entries, sizes spread over many orders of magnitude; shape 1: folders
// of up to 4000 entries; shape 2: the regular tree, which reaches the tile limit.
const FileTree& treeOf(std::int64_t shape)
{
    static const std::int64_t nodes = OrletBench::smokeRun() ? 50'000 : 1'000'000; // a smoke run draws a small one
    static const FileTree narrow = OrletTest::syntheticTree(nodes, 1, 60);
    static const FileTree wide = OrletTest::syntheticTree(nodes, 1, 4000);
    static const FileTree regular = regularTree();
    return shape == 0 ? narrow : shape == 1 ? wide : regular;
}

Coverage coverageOf(const FileTree& tree)
{
    return Coverage(tree.allocated(0) + tree.allocated(0) / 4, tree.allocated(0), 0, 0, 0);
}

void BM_Tiles(benchmark::State& state)
{
    const FileTree& tree = treeOf(state.range(0));
    const Coverage coverage = coverageOf(tree);
    std::size_t tiles = 0;
    for (auto _ : state) {
        auto list = TreemapModel::tiles(tree, 0, mapRect, maxDepth, coverage, tileLimit);
        tiles = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_Tiles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A point outside every tile: the scan runs over the whole list.
void BM_HitMiss(benchmark::State& state)
{
    const FileTree& tree = treeOf(state.range(0));
    const auto tiles = TreemapModel::tiles(tree, 0, mapRect, maxDepth, coverageOf(tree), tileLimit);
    for (auto _ : state) benchmark::DoNotOptimize(TreemapModel::hit(tiles, -1, -1));
    state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_HitMiss)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Points spread over the map, as pointer moves give them.
void BM_HitSpread(benchmark::State& state)
{
    const FileTree& tree = treeOf(state.range(0));
    const auto tiles = TreemapModel::tiles(tree, 0, mapRect, maxDepth, coverageOf(tree), tileLimit);
    std::uint64_t step = 0;
    for (auto _ : state) {
        ++step;
        const double x = static_cast<double>((step * 7919) % 1148);
        const double y = static_cast<double>((step * 104729) % 728);
        benchmark::DoNotOptimize(TreemapModel::hit(tiles, x, y));
    }
    state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_HitSpread)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Squarify(benchmark::State& state)
{
    std::vector<double> weights(static_cast<std::size_t>(state.range(0)));
    std::uint64_t x = 88172645463325252ull;
    for (double& w : weights) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        w = static_cast<double>(1 + x % 1'000'000);
    }
    for (auto _ : state) benchmark::DoNotOptimize(TreemapLayout::squarify(weights, mapRect));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Squarify)->Arg(100)->Arg(6000)->Unit(benchmark::kMicrosecond);

} // namespace
