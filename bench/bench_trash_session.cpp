// A trash session of 1,000 small files (20 in the tests' smoke run) in a temporary home with
// every live operation: measuring, the safety policy, the in-use check over the real process
// table and its mapped-files snapshot, the journal's write test and entry (each flushed to disk),
// the move into the home Trash and the check of what arrived. The counters show where an item's
// time goes.
#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/journal/PutBack.hpp"
#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"

#include "bench/Smoke.hpp"
#include "bench/TimedTrasher.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A smoke run moves a few.
const int itemCount = OrletBench::smokeRun() ? 20 : 1000;

// A temporary home that HOME and XDG_DATA_HOME point into while it lives.
struct BenchHome {
    OrletTest::TempHome root;
    std::string home = root.path();
    std::string dataHome = root.makeFolder(".local/share");
};

void sessionOf1000SmallFiles(benchmark::State& state)
{
    const BenchHome h;
    OrletBench::SessionTimes times;
    std::int64_t totalNs = 0, moved = 0, batches = 0;
    const Trasher trasher = OrletBench::timedTrasher(h.home, times);
    DeletionSession session(trasher);

    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = h.home + "/Documents/batch" + std::to_string(batches++);
        fs::create_directories(folder);
        std::vector<DeletionItem> items;
        std::vector<std::string> ids;
        for (int i = 0; i < itemCount; ++i) {
            const std::string path = folder + "/file" + std::to_string(i) + ".txt";
            std::ofstream(path) << "a small file " << i;
            DeletionItem item;
            item.id = DeletionItem::identifier(DeletionModule::largeOld, path);
            item.module = DeletionModule::largeOld;
            item.title = "file" + std::to_string(i) + ".txt";
            item.url = path;
            item.scanStamp = *FileStamp::of(path);
            ids.push_back(item.id);
            items.push_back(std::move(item));
        }
        session.registerItems(items);
        state.ResumeTiming();

        const auto start = Clock::now();
        const DeletionReport report = session.run(ids, {}, [] { return false; });
        totalNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        moved += static_cast<std::int64_t>(report.moved.size());
        if (report.moved.size() != static_cast<std::size_t>(itemCount)) {
            state.SkipWithError(report.skipped.empty() ? "not every item moved" : report.skipped[0].reason.c_str());
            break;
        }
    }

    const double items = static_cast<double>(moved > 0 ? moved : 1);
    const auto perItemUs = [&](std::int64_t nanos) { return static_cast<double>(nanos) / items / 1000.0; };
    state.SetItemsProcessed(moved);
    state.counters["total_us_per_item"] = perItemUs(totalNs);
    state.counters["measure_us"] = perItemUs(times.measure);
    state.counters["in_use_us"] = perItemUs(times.inUse);
    state.counters["snapshot_us"] = perItemUs(times.snapshot);
    state.counters["move_us"] = perItemUs(times.move);
    state.counters["policy_journal_rest_us"] =
        perItemUs(totalNs - times.measure - times.inUse - times.snapshot - times.move);
}
BENCHMARK(sessionOf1000SmallFiles)->Unit(benchmark::kMillisecond)->Iterations(OrletBench::iterations(3))->UseRealTime();

// Putting a whole session of 1,000 small files back: every check of each entry (the item's identity
// in the Trash, its place, its folder, the policy), the journal's write test, the move out of the
// Trash and the "restored" entry. The session that trashed them runs untimed.
void putBackSessionOf1000SmallFiles(benchmark::State& state)
{
    const BenchHome h;
    const SafetyPolicy policy({.home = h.home});
    auto journal = std::make_shared<JournalStore>(JournalStore::defaultURL());
    const Trasher trasher(policy, journal, std::make_shared<LiveTrash>());
    const PutBack putBack(policy, journal, std::make_shared<LiveRestore>());
    std::int64_t restored = 0, batches = 0;

    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = h.home + "/Documents/batch" + std::to_string(batches);
        const std::string sessionID = "SESSION-" + std::to_string(batches++);
        fs::create_directories(folder);
        std::vector<DeletionItem> items;
        for (int i = 0; i < itemCount; ++i) {
            const std::string path = folder + "/file" + std::to_string(i) + ".txt";
            std::ofstream(path) << "a small file " << i;
            DeletionItem item;
            item.module = DeletionModule::largeOld;
            item.title = "file" + std::to_string(i) + ".txt";
            item.url = path;
            item.scanStamp = *FileStamp::of(path);
            items.push_back(std::move(item));
        }
        const DeletionReport report = trasher.run(items, sessionID, {}, [] { return false; });
        if (report.moved.size() != static_cast<std::size_t>(itemCount)) {
            state.SkipWithError("the session did not move every item");
            break;
        }
        state.ResumeTiming();

        const std::vector<PutBackResult> results = putBack.putBackSession(sessionID);
        const auto back = std::count_if(results.begin(), results.end(), [](const PutBackResult& r) { return r.restored; });
        restored += back;
        if (back != itemCount) {
            state.SkipWithError(results.empty() || !results[0].reason ? "not every item went back" : results[0].reason->c_str());
            break;
        }
    }
    state.SetItemsProcessed(restored);
}
BENCHMARK(putBackSessionOf1000SmallFiles)->Unit(benchmark::kMillisecond)->Iterations(OrletBench::iterations(3))->UseRealTime();

// The journal's share of the rest: one write test and one entry, each flushed to disk, per item.
void journalWriteTestAndEntry(benchmark::State& state)
{
    const BenchHome h;
    JournalStore journal(JournalStore::defaultURL());
    JournalEntry entry;
    entry.id = "6F1C2A9E-3B4D-4E8A-9C1F-2A7B5D3E9F10";
    entry.sessionID = "0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3";
    entry.time = std::chrono::system_clock::now();
    entry.title = "file.txt";
    entry.originalPath = h.home + "/Documents/file.txt";
    entry.bytes = 4096;
    for (auto _ : state) {
        benchmark::DoNotOptimize(journal.preflight());
        benchmark::DoNotOptimize(journal.append(entry));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(journalWriteTestAndEntry)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The policy's share of the rest.
void policyCheck(benchmark::State& state)
{
    const BenchHome h;
    const SafetyPolicy policy({.home = h.home});
    const std::string path = h.home + "/Documents/file.txt";
    fs::create_directories(h.home + "/Documents");
    std::ofstream(path) << "x";
    const auto stamp = FileStamp::of(path);
    for (auto _ : state) benchmark::DoNotOptimize(policy.check(path, AllowedRoot::homeItem, stamp));
}
BENCHMARK(policyCheck)->Unit(benchmark::kMicrosecond);

} // namespace
