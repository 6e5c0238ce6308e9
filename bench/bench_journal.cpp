// Reading a journal of 100,000 lines. The journal mixes what sessions write: mostly "trashed"
// entries with realistic paths, some "skipped" ones, empty lines from write tests and a put back
// now and then.
//   FirstRead          a store's first read: the whole file decoded;
//   ReadAfterSession   a session of 50 lines more, read by a store that read the rest before;
//   PutBackLookups     the same, then what put back asks of the journal: one entry by its id
//                      and the entries of one session that can still be put back.
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Uuid.hpp"

#include "bench/Smoke.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {
using namespace OrletCore;

const int lineCount = OrletBench::smokeRun() ? 2'000 : 100'000; // a smoke run reads a short one

// The lines of `count` entries from the `first`-th on, in sessions of 50.
std::string journalLines(int first, int count)
{
    std::string text;
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
    std::string session = platform::randomUuid();
    std::string lastTrashed;
    for (int i = first; i < first + count; ++i) {
        if (i % 50 == 0) session = platform::randomUuid();
        if (i % 10 == 9) { // a write test's empty line
            text += '\n';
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
            entry.trashedIdentity =
                JournalEntry::TrashedIdentity{66306, 4'829'371u + static_cast<unsigned>(i), 52'428'800, false};
            lastTrashed = entry.id;
        }
        text += *JournalStore::encodeLine(entry) + '\n';
    }
    return text;
}

class JournalFile {
public:
    JournalFile()
    {
        path_ = folder_ / "journal.jsonl";
        std::ofstream(path_, std::ios::binary) << journalLines(0, lineCount);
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

void BM_FirstRead(benchmark::State& state)
{
    const std::string& path = journal().path();
    std::size_t count = 0;
    for (auto _ : state) {
        const JournalStore store(path);
        const JournalRecords records = store.records();
        count = records.size();
    }
    report(state, count);
}

// A copy of the journal for a benchmark that adds to it, read once.
struct Growing {
    OrletTest::TempDir folder;
    std::string path = folder / "journal.jsonl";
    std::unique_ptr<JournalStore> store;
    int written = lineCount;

    Growing()
    {
        std::filesystem::copy_file(journal().path(), path);
        store = std::make_unique<JournalStore>(path);
        benchmark::DoNotOptimize(store->records().size());
    }
    void addSession()
    {
        std::ofstream(path, std::ios::binary | std::ios::app) << journalLines(written, 50);
        written += 50;
    }
};

void BM_ReadAfterSession(benchmark::State& state)
{
    Growing growing;
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        growing.addSession();
        state.ResumeTiming();
        count = growing.store->records().size();
    }
    report(state, count);
}

void BM_PutBackLookups(benchmark::State& state)
{
    Growing growing;
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        growing.addSession();
        const JournalRecords records = growing.store->records();
        std::size_t newest = records.size();
        while (newest-- > 0 && !records.restorable(newest)) {
        }
        const JournalEntry entry = records[newest];
        growing.addSession();
        state.ResumeTiming();
        benchmark::DoNotOptimize(growing.store->restorableEntry(entry.id));
        count = growing.store->restorableInSession(entry.sessionID).size();
    }
    state.counters["session_restorable"] = static_cast<double>(count);
    report(state, growing.store->records().size());
}

BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadAfterSession)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PutBackLookups)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
