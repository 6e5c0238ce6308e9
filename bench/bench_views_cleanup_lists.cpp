// The clean-up lists under the offscreen platform. At 50,000 rows: filling the view when the
// model's rows arrive (the list reads them again, the view lays out and paints the first page), and
// scrolling one page (the view paints the next page). At 1,000, 10,000 and 100,000 rows, for the
// Large & Old table, the Tidy screen's empty folders and the Duplicates list:
//   Tick        one tick switched on a row in sight, as a click does, and the page painted;
//   TickEvery   every row that can be ticked ticked at once, and the page painted;
//   ClearEvery  those ticks cleared at once, as after a move, and the page painted.
// Each time is work the main thread does in one piece, so it is also the window's stall.
// The Large & Old table and the Duplicates list each have a delegate of their own; the Tidy
// screen's tables are those of Large & Old.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/lists/RowRoles.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace {
using namespace VeltraneOrlet;

// The rows the finders answer at their next run.
std::atomic<int> wanted{50'000};

// A model whose finders answer `wanted` rows of long, varied names, some of them blocked.
struct Lists {
    VeltraneOrletTest::FakeEnvironment fake;
    std::unique_ptr<AppModel> model;

    Lists()
    {
        AppEnvironment environment = fake.make();
        const std::string home = fake.home.path();
        environment.core.largeOld = [home](const OrletCore::LargeOldQuery&, const OrletCore::FileTree&,
                                           const OrletCore::SafetyPolicy&, std::chrono::system_clock::time_point,
                                           const OrletCore::InUseChecker::OpenFiles&) {
            const int rows = wanted;
            std::vector<OrletCore::LargeOldQuery::Row> made(static_cast<std::size_t>(rows));
            for (int i = 0; i < rows; ++i) {
                auto& row = made[static_cast<std::size_t>(i)];
                const std::string path = home + "/Projects/folder " + std::to_string(i % 97) + "/a rather long file name " +
                                         std::to_string(i) + ".mov";
                row.item.id = "largeOld:" + path;
                row.item.title = path.substr(path.rfind('/') + 1);
                row.item.url = path;
                if (i % 10 == 0) row.item.blockedReason = "Changed since the scan \u2014 scan again";
                row.bytes = 5'000'000'000ull - static_cast<std::uint64_t>(i) * 1000;
                row.kind = OrletCore::FileKind::video;
                if (i % 3 == 0) row.openBy = {{1, "vlc"}, {2, "ffmpeg"}};
            }
            return made;
        };
        environment.core.emptyFolders = [home](const OrletCore::EmptyFolderFinder&, const OrletCore::FileTree&,
                                               const std::string&, const OrletCore::SafetyPolicy&) {
            const int rows = wanted;
            std::vector<OrletCore::EmptyFolderFinder::Row> made(static_cast<std::size_t>(rows));
            for (int i = 0; i < rows; ++i) {
                auto& row = made[static_cast<std::size_t>(i)];
                const std::string path = home + "/Projects/folder " + std::to_string(i % 97) + "/an empty build folder " +
                                         std::to_string(i);
                row.item.id = "emptyFolders:" + path;
                row.item.title = path.substr(path.rfind('/') + 1);
                row.item.url = path;
                if (i % 10 == 0) row.item.blockedReason = "Inside a protected folder";
                row.nestedCount = i % 7 == 0 ? 3 : 1;
                row.bytes = 4096 * static_cast<std::uint64_t>(row.nestedCount);
            }
            return made;
        };
        environment.core.brokenShortcuts = [](const OrletCore::FileTree&, const std::string&,
                                              const OrletCore::SafetyPolicy&) {
            return std::vector<OrletCore::BrokenShortcutFinder::Row>{};
        };
        environment.core.duplicates = [home](std::uint64_t, const OrletCore::FileTree&, const std::string&,
                                             const OrletCore::DuplicateFinder::Progress&,
                                             const OrletCore::DuplicateFinder::IsCancelled&) {
            // A section row and two copies per group: about `wanted` rows.
            std::vector<OrletCore::DuplicateGroup> groups(static_cast<std::size_t>(wanted / 3 + 1));
            for (std::size_t g = 0; g < groups.size(); ++g) {
                groups[g].bytes = 9'000'000 - g;
                for (int copy = 0; copy < 2; ++copy) {
                    OrletCore::DuplicateFile file;
                    file.path = home + "/Copies " + std::to_string(copy) + "/photo " + std::to_string(g) + ".jpg";
                    file.mayShareBlocks = g % 5 == 0;
                    groups[g].files.push_back(file);
                }
                groups[g].suggestedKeep = groups[g].files[0].path;
            }
            return groups;
        };
        model = std::make_unique<AppModel>(std::move(environment));
        model->startScan(home);
        auto completion = [&] {
            std::lock_guard guard(fake.log->lock);
            return fake.log->scanCompletions.back();
        }();
        completion(OrletCore::ScanResult{OrletTest::makeTree(home, {{"a.bin", 4096}}), false, {}, {}, 0});
        VeltraneOrletTest::waitUntil([&] { return model->tree() != nullptr; });
    }
};

Lists& lists()
{
    // Kept to the end of the process: the model outlives the application object.
    static Lists* shared = new Lists;
    return *shared;
}

// The list of a screen that shows `model`.
QTreeView& tableOf(QWidget& screen, const QAbstractItemModel& model)
{
    for (QTreeView* view : screen.findChildren<QTreeView*>())
        if (view->model() == &model) return *view;
    return *screen.findChild<QTreeView*>();
}

// Paints the visible page into a picture, as the screen would.
void paintNow(QTreeView& view)
{
    benchmark::DoNotOptimize(view.viewport()->grab());
}

// The screens over the model's `rows` rows: every Large & Old row, blocked ones too; the empty
// folders; the duplicate groups.
std::unique_ptr<LargeOldView> largeOldScreen(int rows)
{
    Lists& shared = lists();
    wanted = rows;
    shared.model->refreshLargeOld(true);
    VeltraneOrletTest::waitUntil([&] { return !shared.model->largeOldRunning(); });
    auto screen = std::make_unique<LargeOldView>(*shared.model);
    screen->listModel().setShowSystemItems(true);
    return screen;
}

std::unique_ptr<TidyView> tidyScreen(int rows)
{
    Lists& shared = lists();
    wanted = rows;
    shared.model->refreshTidy(true);
    VeltraneOrletTest::waitUntil([&] { return !shared.model->tidyRunning(); });
    return std::make_unique<TidyView>(*shared.model);
}

std::unique_ptr<DuplicatesView> duplicatesScreen(int rows)
{
    Lists& shared = lists();
    wanted = rows;
    shared.model->findDuplicates();
    VeltraneOrletTest::waitUntil([&] { return !shared.model->duplicatesRunning(); });
    return std::make_unique<DuplicatesView>(*shared.model);
}

QTreeView& shown(QWidget& screen, const QAbstractItemModel& list)
{
    screen.resize(1180, 760);
    screen.show();
    QTreeView& table = tableOf(screen, list);
    paintNow(table);
    return table;
}

// The rows arrive: the list reads them, the view lays them out and paints a page.
template <typename Screen>
void fill(benchmark::State& state, Screen& screen)
{
    QTreeView& table = shown(screen, screen.listModel());
    for (auto _ : state) {
        screen.listModel().reload();
        table.doItemsLayout();
        paintNow(table);
    }
    state.counters["rows"] = table.model()->rowCount();
}

// The user scrolls a page: the view paints the next one.
void scrollPages(benchmark::State& state, QWidget& screen, const QAbstractItemModel& list)
{
    QTreeView& table = shown(screen, list);
    QScrollBar& bar = *table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar.value() + bar.pageStep();
        bar.setValue(next > bar.maximum() ? 0 : next);
        paintNow(table);
    }
    state.counters["rows"] = table.model()->rowCount();
}

// A screen shown over rows to tick: its list, and the identifiers of every row that can be ticked
// (for the Duplicates, every copy but the first of each group, all the list lets the user tick).
struct Ticking {
    std::unique_ptr<QWidget> screen;
    TickableModel* list = nullptr;
    Ticks::Ids every;
};

template <typename Rows>
Ticks::Ids selectable(const Rows& rows)
{
    Ticks::Ids ids;
    for (const auto& row : rows)
        if (row.item.isSelectable()) ids.insert(row.item.id);
    return ids;
}

Ticking largeOldTicking(int rows)
{
    auto screen = largeOldScreen(rows);
    TickableModel* list = &screen->listModel();
    return {std::move(screen), list, selectable(lists().model->largeOldRows())};
}

Ticking tidyTicking(int rows)
{
    auto screen = tidyScreen(rows);
    TickableModel* list = &screen->folderModel();
    return {std::move(screen), list, selectable(lists().model->emptyFolderRows())};
}

Ticking duplicatesTicking(int rows)
{
    auto screen = duplicatesScreen(rows);
    TickableModel* list = &screen->listModel();
    Ticks::Ids ids;
    for (const OrletCore::DuplicateGroup& group : lists().model->duplicateGroups())
        for (std::size_t copy = 1; copy < group.files.size(); ++copy) ids.insert(group.files[copy].path);
    return {std::move(screen), list, std::move(ids)};
}

// One tick of the first row in sight that takes one, on and off in turns, as a click switches it.
void tickOne(benchmark::State& state, const Ticking& ticking)
{
    TickableModel& list = *ticking.list;
    QTreeView& table = shown(*ticking.screen, list);
    QModelIndex row;
    for (int r = 0; r < list.rowCount() && !row.isValid(); ++r)
        if (list.index(r, 0).data(RowRoles::tickable).toBool()) row = list.index(r, 0);
    bool on = true;
    for (auto _ : state) {
        list.setData(row, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        paintNow(table);
        on = !on;
    }
    state.counters["rows"] = list.rowCount();
}

// Every tick set at once, or, `clearing`, cleared at once; untimed before each, the other. The set
// handed over is made untimed too, as a screen makes it before it hands it over.
void tickEvery(benchmark::State& state, const Ticking& ticking, bool clearing)
{
    TickableModel& list = *ticking.list;
    QTreeView& table = shown(*ticking.screen, list);
    const auto setEvery = [&](Ticks::Ids every) {
        list.setTicks(std::move(every));
        paintNow(table);
    };
    const auto clearEvery = [&] {
        list.clearTicks();
        paintNow(table);
    };
    for (auto _ : state) {
        state.PauseTiming();
        Ticks::Ids every = ticking.every;
        clearing ? setEvery(std::move(every)) : clearEvery();
        state.ResumeTiming();
        clearing ? clearEvery() : setEvery(std::move(every));
    }
    state.counters["rows"] = list.rowCount();
    state.counters["ticks"] = static_cast<double>(ticking.every.size());
}

int rowsOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void tickSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
}

void BM_LargeOldFill(benchmark::State& state) { fill(state, *largeOldScreen(rowsOf(state))); }
BENCHMARK(BM_LargeOldFill)->Arg(50'000)->Unit(benchmark::kMillisecond);
void BM_LargeOldScrollPage(benchmark::State& state)
{
    auto screen = largeOldScreen(rowsOf(state));
    scrollPages(state, *screen, screen->listModel());
}
BENCHMARK(BM_LargeOldScrollPage)->Arg(50'000)->Unit(benchmark::kMillisecond);
void BM_DuplicatesFill(benchmark::State& state) { fill(state, *duplicatesScreen(rowsOf(state))); }
BENCHMARK(BM_DuplicatesFill)->Arg(50'000)->Unit(benchmark::kMillisecond);
void BM_DuplicatesScrollPage(benchmark::State& state)
{
    auto screen = duplicatesScreen(rowsOf(state));
    scrollPages(state, *screen, screen->listModel());
}
BENCHMARK(BM_DuplicatesScrollPage)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_LargeOldTick(benchmark::State& state) { tickOne(state, largeOldTicking(rowsOf(state))); }
BENCHMARK(BM_LargeOldTick)->Apply(tickSizes);
void BM_LargeOldTickEvery(benchmark::State& state) { tickEvery(state, largeOldTicking(rowsOf(state)), false); }
BENCHMARK(BM_LargeOldTickEvery)->Apply(tickSizes);
void BM_LargeOldClearEvery(benchmark::State& state) { tickEvery(state, largeOldTicking(rowsOf(state)), true); }
BENCHMARK(BM_LargeOldClearEvery)->Apply(tickSizes);
void BM_TidyTick(benchmark::State& state) { tickOne(state, tidyTicking(rowsOf(state))); }
BENCHMARK(BM_TidyTick)->Apply(tickSizes);
void BM_TidyTickEvery(benchmark::State& state) { tickEvery(state, tidyTicking(rowsOf(state)), false); }
BENCHMARK(BM_TidyTickEvery)->Apply(tickSizes);
void BM_TidyClearEvery(benchmark::State& state) { tickEvery(state, tidyTicking(rowsOf(state)), true); }
BENCHMARK(BM_TidyClearEvery)->Apply(tickSizes);
void BM_DuplicatesTick(benchmark::State& state) { tickOne(state, duplicatesTicking(rowsOf(state))); }
BENCHMARK(BM_DuplicatesTick)->Apply(tickSizes);
void BM_DuplicatesTickEvery(benchmark::State& state) { tickEvery(state, duplicatesTicking(rowsOf(state)), false); }
BENCHMARK(BM_DuplicatesTickEvery)->Apply(tickSizes);
void BM_DuplicatesClearEvery(benchmark::State& state) { tickEvery(state, duplicatesTicking(rowsOf(state)), true); }
BENCHMARK(BM_DuplicatesClearEvery)->Apply(tickSizes);

} // namespace
