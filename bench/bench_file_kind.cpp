// Classification cost per entry name, as the walker pays it for every entry of a scan.
// The "allocs/name" counter shows that ASCII names are classified without a heap allocation.
#include "OrletCore/scanning/FileKind.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// Atomic because the replaced operators serve every thread of the program, the benchmark library's
// included.
std::atomic<long> allocations{0};
}

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // `malloc(0)` may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator above comes from `malloc`, so both forms of delete must hand it to
// `free`.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace OrletCore;

// Each of 7 stems with each of 9 extensions, 63 names in all. The non-ASCII list puts the same
// accented UTF-8 prefix before each one.
std::vector<std::string> names(bool ascii)
{
    const char* stems[] = {"IMG_0001", "report-final", "f000123", "Holiday", "libfoo.so", "README", ".DS_Store"};
    const char* exts[] = {".MOV", ".pdf", ".tar.gz", ".c", ".json", "", ".abcdefghijklmn", ".app", ".dmg"};
    std::vector<std::string> result;
    for (const char* stem : stems)
        for (const char* ext : exts) result.push_back(std::string(ascii ? "" : "\xC3\xA9t\xC3\xA9-") + stem + ext);
    return result;
}

void classifyNames(benchmark::State& state, bool ascii)
{
    const auto list = names(ascii);
    (void)FileKinds::classify("warm.up", false, false); // builds the tables once
    // Read after the list and the tables are built, so their allocations stay out of the figure.
    const long before = allocations.load();
    std::size_t count = 0;
    for (auto _ : state) {
        for (const auto& name : list) {
            // The package test is timed along with the classification, and its answer serves as
            // both flags.
            const bool package = FileKinds::isPackage(name);
            benchmark::DoNotOptimize(FileKinds::classify(name, package, package));
        }
        count += list.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(count));
    // An inverted rate is seconds per name: a million names in 0.05 s give 5e-8, which is 50 ns.
    state.counters["ns/name"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
    state.counters["allocs/name"] = static_cast<double>(allocations.load() - before) / static_cast<double>(count);
}

void BM_ClassifyAscii(benchmark::State& state) { classifyNames(state, true); }
void BM_ClassifyNonAscii(benchmark::State& state) { classifyNames(state, false); }

BENCHMARK(BM_ClassifyAscii);
BENCHMARK(BM_ClassifyNonAscii);

} // namespace
