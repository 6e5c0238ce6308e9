// Measuring single items the way every trash move does, and the cost of a blocking-work thread.
#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"

#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using namespace OrletCore;

// A folder of 10,000 entries (100 folders of 99 small files) and one file, made once.
struct Fixture {
    OrletTest::TempDir root;
    std::string folder = root.makeFolder("folder");
    std::string file;

    Fixture()
    {
        const std::string data(3000, 'x');
        file = root.writeFile("one.bin", data);
        for (int d = 0; d < 100; ++d)
            for (int f = 0; f < 99; ++f) root.writeFile("folder/d" + std::to_string(d) + "/f" + std::to_string(f), data);
    }
};

const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

void BM_MeasureOneFile(benchmark::State& state)
{
    const std::string& file = fixture().file;
    for (auto _ : state) benchmark::DoNotOptimize(TreeScanner::measure(file, 2));
}
BENCHMARK(BM_MeasureOneFile);

void BM_MeasureFolderOf10000With2Workers(benchmark::State& state)
{
    const std::string& folder = fixture().folder;
    for (auto _ : state) benchmark::DoNotOptimize(TreeScanner::measure(folder, 2));
    state.counters["entries"] = 10'000;
}
BENCHMARK(BM_MeasureFolderOf10000With2Workers)->Unit(benchmark::kMillisecond);

void BM_BlockingWorkPerCall(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(BlockingWork::runAndWait("orlet.bench", [] { return 1; }));
}
BENCHMARK(BM_BlockingWorkPerCall)->Unit(benchmark::kMicrosecond);

} // namespace
