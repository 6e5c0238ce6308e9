// Reading a journal of 100,000 lines: entries() and restorable() decode the whole file each call.
// The journal mixes what sessions write: mostly "trashed" entries with realistic paths, some
// "skipped" ones, empty lines from write tests and a put back now and then.
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Uuid.hpp"

#include "bench/Smoke.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
using namespace OrletCore;

const int lineCount = OrletBench::smokeRun() ? 2'000 : 100'000; // a smoke run reads a short one

class JournalFile {
public:
    JournalFile()
    {
        path_ = folder_ / "journal.jsonl";

        std::ofstream out(path_, std::ios::binary);
        const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
        std::string session = platform::randomUuid();
        std::string lastTrashed;
        for (int i = 0; i < lineCount; ++i) {
            if (i % 50 == 0) session = platform::randomUuid();
            if (i % 10 == 9) { // a write test's empty line
                out << '\n';
                continue;
            }
            const std::string name = "Project " + std::to_string(i) + " — export.mov";
            JournalEntry entry{
                .id = platform::randomUuid(),
                .sessionID = session,
                .time = start + std::chrono::seconds(i * 30),
                .module = DeletionModule::largeOld,
                .title = name,
                .originalPath = "/home/user/Movies/Archive " + std::to_string(i % 40) + "/" + name,
                .root = AllowedRoot::homeItem,
            };
            if (i % 10 == 7) {
                entry.result = JournalEntry::Result::skipped;
                entry.reason = "Open in another application: mpv (pid 4242)";
            } else if (i % 100 == 8 && !lastTrashed.empty()) {
                entry.result = JournalEntry::Result::restored;
                entry.refersTo = lastTrashed;
                entry.trashPath = "/home/user/.local/share/Trash/files/" + name;
                entry.bytes = 52'428'800;
            } else {
                entry.originalParentRealPath = "/home/user/Movies/Archive " + std::to_string(i % 40);
                entry.approvedRealPath = entry.originalPath;
                entry.bytes = 52'428'800 + static_cast<std::uint64_t>(i);
                entry.trashPath = "/home/user/.local/share/Trash/files/" + name;
                entry.trashedIdentity = JournalEntry::TrashedIdentity{66306, 4'829'371u + static_cast<unsigned>(i),
                                                                      52'428'800, false};
                lastTrashed = entry.id;
            }
            out << *JournalStore::encodeLine(entry) << '\n';
        }
    }

    const std::string& path() const { return path_; }

private:
    OrletTest::TempDir folder_;
    std::string path_;
};

const JournalFile& journal()
{
    static const JournalFile file;
    return file;
}

void report(benchmark::State& state, std::size_t entries)
{
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(journal().path())) / 1e6;
    state.counters["threads"] = platform::processorCount();
}

void BM_Entries(benchmark::State& state)
{
    const JournalStore store(journal().path());
    std::size_t count = 0;
    for (auto _ : state) {
        auto entries = store.entries();
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    report(state, count);
}

void BM_Restorable(benchmark::State& state)
{
    const JournalStore store(journal().path());
    std::size_t count = 0;
    for (auto _ : state) {
        auto entries = store.restorable();
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    report(state, count);
}

BENCHMARK(BM_Entries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Restorable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
