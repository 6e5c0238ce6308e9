// Measuring single items the way every trash move does, and the cost of a blocking-work thread.
#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using namespace OrletCore;

// A folder of 10,000 entries (100 folders of 99 small files) and one file, made once.
struct Fixture {
    std::string root;
    std::string folder;
    std::string file;

    Fixture()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/orlet-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        folder = root + "/folder";
        file = root + "/one.bin";
        std::filesystem::create_directories(folder);
        const std::string data(3000, 'x');
        const auto write = [&](const std::string& path) {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0 && ::write(fd, data.data(), data.size()) > 0) ::close(fd);
        };
        write(file);
        for (int d = 0; d < 100; ++d) {
            const std::string sub = folder + "/d" + std::to_string(d);
            std::filesystem::create_directory(sub);
            for (int f = 0; f < 99; ++f) write(sub + "/f" + std::to_string(f));
        }
    }
    ~Fixture() { std::filesystem::remove_all(root); }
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
