// The clean-up lists at 50,000 rows, under the offscreen platform: filling the view when the
// model's rows arrive (the list reads them again, the view lays out and paints the first page), and
// scrolling one page (the view paints the next page). The Large & Old table and the Duplicates list
// each have a delegate of their own.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
using namespace VeltraneOrlet;

constexpr int rows = 50'000;

// A model whose finders answer `rows` rows of long, varied names, some of them blocked.
struct Fifty {
    VeltraneOrletTest::FakeEnvironment fake;
    std::unique_ptr<AppModel> model;

    Fifty()
    {
        AppEnvironment environment = fake.make();
        const std::string home = fake.home.path();
        environment.core.largeOld = [home](const OrletCore::LargeOldQuery&, const OrletCore::FileTree&,
                                           const OrletCore::SafetyPolicy&, std::chrono::system_clock::time_point,
                                           const OrletCore::InUseChecker::OpenFiles&) {
            std::vector<OrletCore::LargeOldQuery::Row> made(rows);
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
        environment.core.duplicates = [home](std::uint64_t, const OrletCore::FileTree&, const std::string&,
                                             const OrletCore::DuplicateFinder::Progress&,
                                             const OrletCore::DuplicateFinder::IsCancelled&) {
            // A section row and two copies per group: 50,001 rows.
            std::vector<OrletCore::DuplicateGroup> groups(rows / 3 + 1);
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

Fifty& fifty()
{
    // Kept to the end of the process: the model outlives the application object.
    static Fifty* shared = new Fifty;
    return *shared;
}

QTreeView& tableOf(QWidget& screen)
{
    return *screen.findChild<QTreeView*>();
}

// Paints the visible page into a picture, as the screen would.
void paintNow(QTreeView& view)
{
    benchmark::DoNotOptimize(view.viewport()->grab());
}

// The screens over the model's 50,000 rows: every Large & Old row, blocked ones too, and the
// duplicate groups.
std::unique_ptr<LargeOldView> largeOldScreen()
{
    Fifty& model = fifty();
    model.model->refreshLargeOld(true);
    VeltraneOrletTest::waitUntil([&] { return !model.model->largeOldRunning(); });
    auto screen = std::make_unique<LargeOldView>(*model.model);
    screen->listModel().setShowSystemItems(true);
    return screen;
}

std::unique_ptr<DuplicatesView> duplicatesScreen()
{
    Fifty& model = fifty();
    model.model->findDuplicates();
    VeltraneOrletTest::waitUntil([&] { return !model.model->duplicatesRunning(); });
    return std::make_unique<DuplicatesView>(*model.model);
}

// The rows arrive: the list reads them, the view lays them out and paints a page.
template <typename Screen>
void fill(benchmark::State& state, Screen& screen)
{
    screen.resize(1180, 760);
    screen.show();
    QTreeView& table = tableOf(screen);
    paintNow(table);
    for (auto _ : state) {
        screen.listModel().reload();
        table.doItemsLayout();
        paintNow(table);
    }
    state.counters["rows"] = table.model()->rowCount();
}

// The user scrolls a page: the view paints the next one.
void scrollPages(benchmark::State& state, QWidget& screen)
{
    screen.resize(1180, 760);
    screen.show();
    QTreeView& table = tableOf(screen);
    paintNow(table);
    QScrollBar& bar = *table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar.value() + bar.pageStep();
        bar.setValue(next > bar.maximum() ? 0 : next);
        paintNow(table);
    }
    state.counters["rows"] = table.model()->rowCount();
}

void BM_LargeOldFill(benchmark::State& state) { fill(state, *largeOldScreen()); }
BENCHMARK(BM_LargeOldFill)->Unit(benchmark::kMillisecond);
void BM_LargeOldScrollPage(benchmark::State& state) { scrollPages(state, *largeOldScreen()); }
BENCHMARK(BM_LargeOldScrollPage)->Unit(benchmark::kMillisecond);
void BM_DuplicatesFill(benchmark::State& state) { fill(state, *duplicatesScreen()); }
BENCHMARK(BM_DuplicatesFill)->Unit(benchmark::kMillisecond);
void BM_DuplicatesScrollPage(benchmark::State& state) { scrollPages(state, *duplicatesScreen()); }
BENCHMARK(BM_DuplicatesScrollPage)->Unit(benchmark::kMillisecond);

} // namespace
