// The Journal screen over journals of 1,000, 10,000 and 100,000 records in sessions of 50, and the
// deletion report sheet of 10,000 items, under the offscreen platform.
//   JournalOpen         the program opened on the Journal: the model made over the journal and the
//                       screen shown at once, until the first page of records is painted; the
//                       journal may be read on a thread of its own meanwhile. "stall_ms" is the
//                       longest piece of work the main thread did without a break;
//   JournalFirstFrame   the screen made over the model's records, laid out and its first page
//                       painted;
//   JournalAfterSession a session of 50 records more in the journal: the model reads the journal
//                       again (as after every session and put back), the screen takes the change
//                       in and paints; "screen_ms" is the screen's share;
//   JournalAfterPutBack a put back of one record of the newest session, which is refused (its item
//                       is not in the Trash) and journaled: the model reads the journal again and
//                       the screen takes the refusal in and paints;
//   ReportSheet         the report of a session of 10,000 items (half moved, a third of those with
//                       a note, half skipped with a reason) shown with its first page painted.
// But for JournalOpen, everything timed runs on the main thread in one piece, so each time is also
// the longest stall of the window there. "peak_MB" is the process's peak resident memory so far,
// and "KB_per_record" what the model's records of the journal hold resident: run one size per
// process to compare sizes (--benchmark_filter=/100000/).
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"

#include "bench/Smoke.hpp"
#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/platform/ProcessMemory.hpp"
#include "OrletCore/platform/Uuid.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {
using namespace VeltraneOrlet;
using OrletCore::JournalEntry;

constexpr int recordsPerSession = 50;

// Appends `sessions` sessions of 50 records to the journal at `path`, each later than the last:
// mostly moved items with their sizes, some skipped with a reason, now and then a put back.
void writeSessions(const std::string& path, int sessions, int& written)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    for (int s = 0; s < sessions; ++s) {
        const std::string session = OrletCore::platform::randomUuid();
        std::string lastTrashed;
        for (int r = 0; r < recordsPerSession; ++r, ++written) {
            const std::string name = "Project " + std::to_string(written) + " \u2014 export of the week.mov";
            JournalEntry entry{
                .id = OrletCore::platform::randomUuid(),
                .sessionID = session,
                .time = start + std::chrono::seconds(written),
                .module = OrletCore::DeletionModule::largeOld,
                .title = name,
                .originalPath = "/home/user/Movies/Archive " + std::to_string(written % 40) + "/" + name,
                .root = OrletCore::AllowedRoot::homeItem,
            };
            if (r % 10 == 7) {
                entry.result = JournalEntry::Result::skipped;
                entry.reason = "Open in another application: mpv (pid 4242)";
            } else if (r % 25 == 24 && !lastTrashed.empty()) {
                entry.result = JournalEntry::Result::restored;
                entry.refersTo = lastTrashed;
                entry.trashPath = "/home/user/.local/share/Trash/files/" + name;
            } else {
                entry.bytes = 52'428'800 + static_cast<std::uint64_t>(written);
                entry.trashPath = "/home/user/.local/share/Trash/files/" + name;
                lastTrashed = entry.id;
            }
            out << *OrletCore::JournalStore::encodeLine(entry) << '\n';
        }
    }
}

// Runs the main thread's events until `done`, pausing between turns as an idle event loop would;
// answers the longest turn, in milliseconds.
double runUntil(const std::function<bool()>& done)
{
    double longest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        if (!done()) QThread::usleep(200);
    }
    return longest;
}

// A model over a journal of `records` records, in a temporary home of its own.
struct Journaled {
    VeltraneOrletTest::FakeEnvironment fake;
    std::string path;
    int written = 0;
    std::unique_ptr<AppModel> model;
    double bytesPerRecord = 0; // resident, once the model holds the records

    explicit Journaled(int records)
    {
        AppEnvironment environment = fake.make();
        path = environment.journalPath;
        writeSessions(path, records / recordsPerSession, written);
        const auto before = static_cast<double>(OrletCore::platform::residentBytes());
        model = std::make_unique<AppModel>(std::move(environment));
        runUntil([&] { return !model->journalLoading(); });
        if (records > 0)
            bytesPerRecord = (static_cast<double>(OrletCore::platform::residentBytes()) - before) / records;
    }
};

Journaled& journaled(int records)
{
    // Kept to the end of the process: the models outlive the application object.
    static auto* made = new std::map<int, std::unique_ptr<Journaled>>;
    auto& slot = (*made)[records];
    if (!slot) slot = std::make_unique<Journaled>(records);
    return *slot;
}

// Paints the visible page into a picture, as the screen would.
void paintNow(QTreeView& view)
{
    benchmark::DoNotOptimize(view.viewport()->grab());
}

void counters(benchmark::State& state, const Journaled& journal)
{
    state.counters["records"] = static_cast<double>(journal.model->journalEntries().size());
    state.counters["peak_MB"] = static_cast<double>(OrletCore::platform::peakResidentBytes()) / 1e6;
    state.counters["KB_per_record"] = journal.bytesPerRecord / 1e3;
}

void BM_JournalOpen(benchmark::State& state)
{
    Journaled& journal = journaled(static_cast<int>(state.range(0)));
    double stall = 0;
    for (auto _ : state) {
        QElapsedTimer start;
        start.start();
        auto model = std::make_unique<AppModel>(journal.fake.make());
        auto screen = std::make_unique<JournalView>(*model);
        screen->resize(900, 700);
        screen->show();
        stall = std::max(stall, static_cast<double>(start.nsecsElapsed()) / 1e6);
        stall = std::max(stall, runUntil([&] { return !model->journalLoading(); }));
        QElapsedTimer last;
        last.start();
        QCoreApplication::processEvents();
        paintNow(*screen->listView());
        stall = std::max(stall, static_cast<double>(last.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        if (static_cast<int>(model->journalEntries().size()) != state.range(0))
            state.SkipWithError("the model did not read every record of the journal");
        screen.reset();
        model.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
    counters(state, journal);
}
BENCHMARK(BM_JournalOpen)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(OrletBench::iterations(5));

void BM_JournalFirstFrame(benchmark::State& state)
{
    Journaled& journal = journaled(static_cast<int>(state.range(0)));
    if (static_cast<int>(journal.model->journalEntries().size()) != state.range(0))
        state.SkipWithError("the model did not read every record of the journal");
    for (auto _ : state) {
        auto screen = std::make_unique<JournalView>(*journal.model);
        screen->resize(900, 700);
        screen->show();
        QCoreApplication::processEvents();
        paintNow(*screen->listView());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    counters(state, journal);
}
BENCHMARK(BM_JournalFirstFrame)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JournalAfterSession(benchmark::State& state)
{
    Journaled& journal = journaled(static_cast<int>(state.range(0)));
    // The screen's share starts when the model tells of the records it read: connected before
    // the screen's own reaction, so it runs first.
    QObject receiver;
    QElapsedTimer screenTime;
    QObject::connect(journal.model.get(), &AppModel::journalEntriesChanged, &receiver, [&] { screenTime.start(); });
    JournalView screen(*journal.model);
    screen.resize(900, 700);
    screen.show();
    QCoreApplication::processEvents();
    paintNow(*screen.listView());
    double screenMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = journal.model->journalEntries().size();
        writeSessions(journal.path, 1, journal.written);
        state.ResumeTiming();
        // No session of that name: put back finds nothing, and the model reads the journal again.
        journal.model->putBackSession("no such session");
        QCoreApplication::processEvents();
        paintNow(*screen.listView());
        screenMs += static_cast<double>(screenTime.nsecsElapsed()) / 1e6;
        if (journal.model->journalEntries().size() != before + recordsPerSession)
            state.SkipWithError("the model did not read the new session");
    }
    state.counters["screen_ms"] = benchmark::Counter(screenMs, benchmark::Counter::kAvgIterations);
    counters(state, journal);
}
BENCHMARK(BM_JournalAfterSession)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(OrletBench::iterations(5));

void BM_JournalAfterPutBack(benchmark::State& state)
{
    Journaled& journal = journaled(static_cast<int>(state.range(0)));
    JournalView screen(*journal.model);
    screen.resize(900, 700);
    screen.show();
    QCoreApplication::processEvents();
    paintNow(*screen.listView());
    // The newest record that can be put back; a refused put back leaves it so.
    const OrletCore::JournalRecords& entries = journal.model->journalEntries();
    std::string id;
    for (std::size_t i = entries.size(); i-- > 0 && id.empty();)
        if (entries.restorable(i)) id = entries[i].id;
    for (auto _ : state) {
        const std::size_t before = journal.model->journalEntries().size();
        journal.model->putBackEntry(id);
        QCoreApplication::processEvents();
        paintNow(*screen.listView());
        if (journal.model->journalEntries().size() != before + 1) state.SkipWithError("the refusal was not journaled");
    }
    counters(state, journal);
}
BENCHMARK(BM_JournalAfterPutBack)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(OrletBench::iterations(5));

OrletCore::DeletionReport reportOf(int items)
{
    OrletCore::DeletionReport report;
    report.sessionID = "bench";
    for (int i = 0; i < items / 2; ++i) {
        const std::string name = "Project " + std::to_string(i) + " \u2014 export of the week.mov";
        std::optional<std::string> note;
        if (i % 3 == 0) note = "Also known by 2 other names (hard links); space returns when all are gone.";
        report.moved.push_back({name, "/home/user/Movies/" + name, 52'428'800 + static_cast<std::uint64_t>(i), note});
        report.skipped.push_back({"cache " + std::to_string(i), "/home/user/.cache/cache " + std::to_string(i),
                                  "Open in another application: a program with a rather long name (pid 4242), and "
                                  "two more that also hold it open"});
    }
    return report;
}

void BM_ReportSheet(benchmark::State& state)
{
    Journaled& journal = journaled(0);
    const OrletCore::DeletionReport report = reportOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto sheet = std::make_unique<ReportView>(*journal.model, report);
        sheet->show();
        QCoreApplication::processEvents();
        paintNow(*sheet->findChild<QTreeView*>());
        state.PauseTiming();
        sheet.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(report.moved.size() + report.skipped.size());
    state.counters["peak_MB"] = static_cast<double>(OrletCore::platform::peakResidentBytes()) / 1e6;
}
BENCHMARK(BM_ReportSheet)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
