// The large-and-old query at whole-disk size: the one pass over a 5,000,000-node tree with no
// candidate and with 10,000, the whole run, and what each candidate costs on a real disk (its
// last-used date, its stamp, the safety policy, the deletion item that holds both).
#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/finders/LargeOldQuery.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "bench/Smoke.hpp"
#include "tests/support/SyntheticTree.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;

// A smoke run works on a smaller disk.
const std::int64_t wholeDisk = OrletBench::smokeRun() ? 200'000 : 5'000'000;
constexpr std::size_t wanted = 10'000;
const int realFiles = OrletBench::smokeRun() ? 50 : 1000;

const FileTree& wholeDiskTree()
{
    static const FileTree tree = OrletTest::syntheticTree(wholeDisk, 17);
    return tree;
}

// The least size on disk that leaves about `wanted` candidates in the tree.
std::uint64_t minimumForTenThousand()
{
    static const std::uint64_t minimum = [] {
        std::vector<std::uint64_t> sizes;
        const FileTree& tree = wholeDiskTree();
        for (const std::int64_t i : LargeOldQuery{0, std::nullopt, {}}.candidates(tree))
            sizes.push_back(tree.allocated(i));
        std::nth_element(sizes.begin(), sizes.begin() + wanted - 1, sizes.end(), std::greater<>());
        return sizes[wanted - 1];
    }();
    return minimum;
}

SafetyPolicy policyFor(const std::string& home)
{
    return SafetyPolicy({.home = home, .canonicalizer = PathCanonicalizer(""), .dataHome = home + "/.local/share"});
}

void passWithoutCandidates(benchmark::State& state)
{
    const FileTree& tree = wholeDiskTree();
    const SafetyPolicy policy = policyFor("/Synthetic");
    const LargeOldQuery query{std::numeric_limits<std::uint64_t>::max(), std::nullopt, {}};
    for (auto _ : state) benchmark::DoNotOptimize(query.run(tree, policy, std::chrono::system_clock::now(), {}));
    state.counters["nodes"] = static_cast<double>(tree.count());
}
BENCHMARK(passWithoutCandidates)->Unit(benchmark::kMillisecond);

void passWithTenThousandCandidates(benchmark::State& state)
{
    const FileTree& tree = wholeDiskTree();
    const LargeOldQuery query{minimumForTenThousand(), std::nullopt, {}};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto candidates = query.candidates(tree);
        found = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(passWithTenThousandCandidates)->Unit(benchmark::kMillisecond);

// The whole run over the made-up tree, whose files are not on this disk: each candidate costs
// its path, one statx and one lstat that find nothing, so no row comes out.
void runWithTenThousandMissingCandidates(benchmark::State& state)
{
    const FileTree& tree = wholeDiskTree();
    const SafetyPolicy policy = policyFor("/Synthetic");
    const LargeOldQuery query{minimumForTenThousand(), std::nullopt, {}};
    for (auto _ : state) benchmark::DoNotOptimize(query.run(tree, policy, std::chrono::system_clock::now(), {}));
}
BENCHMARK(runWithTenThousandMissingCandidates)->Unit(benchmark::kMillisecond);

// A real home folder with `realFiles` files a few folders deep, scanned.
struct RealHome {
    OrletTest::TempDir dir;
    std::string home = dir.makeFolder("home");
    FileTree tree;
    std::vector<std::int64_t> files;
    std::vector<std::string> paths;

    RealHome() : tree(make(dir))
    {
        const LargeOldQuery query{1, std::nullopt, {}};
        files = query.candidates(tree);
        for (const std::int64_t i : files) paths.push_back(tree.walkedPath(i));
    }

    static FileTree make(const OrletTest::TempDir& dir)
    {
        for (int k = 0; k < realFiles; ++k)
            dir.writeFile("home/Documents/Projects/" + std::to_string(k % 10) + "/file-" + std::to_string(k) + ".bin", "x");
        const ScanCancellation never;
        return TreeScanner::scan(dir / "home", 2, never, [](const ScanProgress&) {}).tree;
    }
};

const RealHome& realHome()
{
    static const RealHome home;
    return home;
}

void lastUsedPerCandidate(benchmark::State& state)
{
    const RealHome& h = realHome();
    LastUsedReader reader;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.lastUsed(h.paths[k], std::chrono::system_clock::time_point{}));
        k = (k + 1) % h.paths.size();
    }
}
BENCHMARK(lastUsedPerCandidate);

void stampPerCandidate(benchmark::State& state)
{
    const RealHome& h = realHome();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileStamp::of(h.paths[k]));
        k = (k + 1) % h.paths.size();
    }
}
BENCHMARK(stampPerCandidate);

void policyPerCandidate(benchmark::State& state)
{
    const RealHome& h = realHome();
    const SafetyPolicy policy = policyFor(h.home);
    std::vector<FileStamp> stamps;
    for (const auto& path : h.paths) stamps.push_back(FileStamp::of(path).value());
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(policy.check(h.paths[k], AllowedRoot::homeItem, stamps[k]));
        k = (k + 1) % h.paths.size();
    }
}
BENCHMARK(policyPerCandidate);

// The stamp, the comparison with the scan and the policy together, as the query builds each row.
void itemPerCandidate(benchmark::State& state)
{
    const RealHome& h = realHome();
    const SafetyPolicy policy = policyFor(h.home);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeletionItem::fromTree(h.tree, h.files[k], DeletionModule::largeOld, policy));
        k = (k + 1) % h.files.size();
    }
}
BENCHMARK(itemPerCandidate);

// The whole run over the real folder: every file a row.
void runOverRealFolder(benchmark::State& state)
{
    const RealHome& h = realHome();
    const SafetyPolicy policy = policyFor(h.home);
    const LargeOldQuery query{1, std::nullopt, {}};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto result = query.run(h.tree, policy, std::chrono::system_clock::now(), {});
        rows = result.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rows));
}
BENCHMARK(runOverRealFolder)->Unit(benchmark::kMillisecond);

} // namespace
