// The Tidy finders over a whole-disk-sized tree: one linear pass over the node columns, with the
// file system asked only about the candidates that pass the structural tests.
#include "OrletCore/finders/BrokenShortcutFinder.hpp"
#include "OrletCore/finders/EmptyFolderFinder.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/EmptyFolderRule.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "bench/Smoke.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>

namespace {
using namespace OrletCore;

const std::int64_t wholeDisk = OrletBench::smokeRun() ? 50'000 : 5'000'000; // a smoke run builds a small one

// A home folder shaped like a scanned disk: folders of 1 to 60 entries, about one in four a folder,
// down to depth 12. One folder in 2,000 is left empty (a few hundred nests), so, as on a real
// disk, the finder has few candidates among millions of nodes.
const FileTree& diskTree()
{
    static const FileTree tree = [] {
        std::uint64_t state = 7;
        const auto next = [&state] { // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        FileTreeBuilder builder("/home/bench");
        builder.addRoot({.flags = NodeFlags::folder});
        std::deque<std::pair<std::int64_t, int>> folders{{0, 0}};
        std::uint64_t serial = 0;
        while (!folders.empty() && builder.count() < wholeDisk) {
            const auto [folder, depth] = folders.front();
            folders.pop_front();
            if (folder != 0 && next() % 2000 == 0) continue; // stays empty
            // Near the end of the budget, no new folders, and one file for every waiting one.
            const bool filling = builder.count() + static_cast<std::int64_t>(folders.size()) + 61 >= wholeDisk;
            const std::uint64_t fanOut = filling ? 1 : 1 + next() % 60;
            for (std::uint64_t k = 0; k < fanOut && builder.count() < wholeDisk; ++k) {
                const std::uint64_t r = next();
                const std::string name = std::to_string(++serial);
                if (!filling && depth < 12 && r % 4 == 0) {
                    folders.emplace_back(builder.addFolder(folder, "Folder" + name), depth + 1);
                } else {
                    const std::uint64_t size = (1 + (r >> 8) % 4096) << ((r >> 20) % 20);
                    builder.addFile(folder, "file" + name + ".txt", size, size);
                }
            }
        }
        while (builder.count() < wholeDisk) builder.addFile(0, "file" + std::to_string(++serial) + ".txt", 4096, 4096);
        return std::move(builder).finish();
    }();
    return tree;
}

void BM_EmptyFolderFinder(benchmark::State& state)
{
    const FileTree& tree = diskTree();
    const SafetyPolicy policy({.home = "/home/bench", .systemRoots = {}, .canonicalizer = PathCanonicalizer("")},
                              {.isWritable = [](const std::string&) { return true; }});
    std::atomic<std::int64_t> inspected = 0;
    EmptyFolderFinder::Operations ops = EmptyFolderFinder::Operations::live();
    ops.inspect = [&](const std::string&) {
        inspected.fetch_add(1, std::memory_order_relaxed);
        return EmptyFolderFinder::FolderInspection{};
    };
    EmptyFolderFinder finder(ops);
    std::size_t rows = 0;
    for (auto _ : state) rows = finder.run(tree, "/home/bench", policy).size();
    const std::vector<bool> empty = EmptyFolderRule::emptyMask(tree);
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.counters["emptyFolders"] = static_cast<double>(std::count(empty.begin(), empty.end(), true));
    state.counters["inspectedPerRun"] = static_cast<double>(inspected.load()) / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows); // none: the made-up paths are not on disk
}
BENCHMARK(BM_EmptyFolderFinder)->Unit(benchmark::kMillisecond)->MinTime(OrletBench::minTime(2));

const SafetyPolicy& benchPolicy(const std::string& home)
{
    static const SafetyPolicy policy({.home = home, .systemRoots = {}, .canonicalizer = PathCanonicalizer("")},
                                     {.isWritable = [](const std::string&) { return true; }});
    return policy;
}

// A finder with no Dock, no launch agents and no aliases: only the tree's links cost anything.
BrokenShortcutFinder linksOnlyFinder()
{
    BrokenShortcutFinder::Operations ops = BrokenShortcutFinder::Operations::live();
    ops.dockAppPaths = [] { return std::vector<std::string>{}; };
    ops.loginItemPaths = [](const std::string&) { return std::vector<BrokenShortcutFinder::LoginHint>{}; };
    return BrokenShortcutFinder(ops);
}

// 1,000,000 symbolic links among 2,020,001 nodes of a made-up home: one pass over the flags and
// one check (lstat) per link; none of the made-up paths is on the disk.
void BM_BrokenShortcutsMadeUpLinks(benchmark::State& state)
{
    static const FileTree tree = [] {
        FileTreeBuilder builder("/home/bench");
        builder.addRoot({.flags = NodeFlags::folder});
        std::int64_t folder = 0;
        const std::int64_t links = OrletBench::smokeRun() ? 10'000 : 1'000'000; // a smoke run makes few
        for (std::int64_t k = 0; k < links; ++k) {
            if (k % 50 == 0) folder = builder.addFolder(0, "Folder" + std::to_string(k));
            const std::string name = std::to_string(k);
            builder.add(folder, {.name = "link" + name, .flags = NodeFlags::symlink});
            builder.addFile(folder, "file" + name + ".txt", 4096, 100);
        }
        return std::move(builder).finish();
    }();
    const BrokenShortcutFinder finder = linksOnlyFinder();
    std::size_t rows = 0;
    for (auto _ : state) rows = finder.run(tree, "/home/bench", benchPolicy("/home/bench")).size();
    std::int64_t links = 0;
    for (const std::uint8_t f : tree.nodeFlags()) links += (f & NodeFlags::symlink.rawValue()) != 0;
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.counters["links"] = static_cast<double>(links);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["perLink"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrokenShortcutsMadeUpLinks)->Unit(benchmark::kMillisecond)->MinTime(OrletBench::minTime(2));

// 100,000 real links on disk, half of them dangling, scanned as the program scans them: each link
// is examined (lstat and stat), each dangling one stamped again and listed.
void BM_BrokenShortcutsRealLinks(benchmark::State& state)
{
    static OrletTest::TempDir dir;
    static const int folders = OrletBench::smokeRun() ? 10 : 100, perFolder = OrletBench::smokeRun() ? 100 : 1000;
    static const FileTree tree = [] {
        dir.writeFile("target.txt", "x");
        for (int f = 0; f < folders; ++f) {
            const std::string folder = dir.makeFolder("links/" + std::to_string(f));
            for (int k = 0; k < perFolder; ++k) {
                const std::string name = std::to_string(k);
                dir.makeSymlink("links/" + std::to_string(f) + "/" + name, k % 2 ? dir / "target.txt" : dir / "missing");
            }
        }
        return TreeScanner::scan(dir.path(), std::nullopt, ScanCancellation(), {}).tree;
    }();
    const BrokenShortcutFinder finder = linksOnlyFinder();
    std::size_t rows = 0;
    for (auto _ : state) rows = finder.run(tree, dir.path(), benchPolicy(dir.path())).size();
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["perLink"] =
        benchmark::Counter(folders * perFolder, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrokenShortcutsRealLinks)->Unit(benchmark::kMillisecond)->MinTime(OrletBench::minTime(2));

} // namespace
