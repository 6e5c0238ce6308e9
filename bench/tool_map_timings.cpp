// Times the Map screen on a real scan, as the window does it, under the offscreen platform:
//
//   tool_map_timings ROOT [--drills N] [--hovers N]
//
// It scans ROOT through the application's model with the map shown (960 × 680), then prints
// - from the scan's end to the first tiles painted (the layout on the pool, then one paint);
// - each drill-in: a click on the largest folder tile to its tiles painted, and back to the root;
// - hovers: random points, the hit-test alone (what the diagnostics sample) and with the repaint
//   of the old and new tile;
// - the diagnostics' own figures: layout and hover 95th percentiles and the watchdog's longest
//   main-thread answer and its stalls over 100 ms, over the whole run.
// The model runs on the real core services with its home, journal and Trash in a temporary folder.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/views/common/AppStyle.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"

#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/treemap/TreemapModel.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace VeltraneOrlet;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty()) return -1;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1)))];
}

// Runs the event loop until `done` or 600 s.
void runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 600'000) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The largest folder tile that opens, or nothing.
std::optional<OrletCore::TreemapTile> largestFolder(const MapController& map, const OrletCore::FileTree& tree)
{
    std::optional<OrletCore::TreemapTile> best;
    for (const OrletCore::TreemapTile& tile : map.tiles()) {
        const std::int64_t* node = tile.content.nodeIndex();
        if (node == nullptr || tile.depth != 0 || !tree.isFolder(*node) || tree.descendantCount(*node) == 0) continue;
        if (tree.flags(*node).contains(OrletCore::NodeFlags::package)) continue;
        if (!best || tile.bytes > best->bytes) best = tile;
    }
    return best;
}

QPointF spot(const OrletCore::TreemapTile& tile)
{
    const double y = tile.showsChildren ? OrletCore::TreemapModel::headerHeight / 2 : tile.rect.height / 2;
    return {tile.rect.x + tile.rect.width / 2, tile.rect.y + y};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tool_map_timings ROOT [--drills N] [--hovers N]\n");
        return 2;
    }
    const std::string root = argv[1];
    int drills = 5, hovers = 2000;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--drills") drills = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--hovers") hovers = std::atoi(argv[i + 1]);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    AppStyle::start(Theme::Appearance::light);

    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("tool_map_timings." + std::to_string(OrletCore::platform::currentProcessId()));
    std::filesystem::create_directories(scratch);
    AppEnvironment environment = AppEnvironment::live();
    environment.home = scratch.string();
    environment.journalPath = (scratch / "journal.jsonl").string();
    environment.trashFolder = (scratch / "Trash").string();
    environment.options = LaunchOptions();
    environment.options.allowWithoutFullDiskAccess = true;
    Diagnostics diagnostics((scratch / "d.json").string());
    environment.diagnostics = &diagnostics;
    AppModel model(std::move(environment));

    MapView view(model);
    view.resize(960, 680);
    view.show();
    MapController& map = view.controller();
    MapCanvas& canvas = *view.canvas();
    runUntil([&] { return view.isVisible(); });

    // Scan, then the first tiles painted.
    Clock::time_point scanEnd;
    QObject::connect(&model, &AppModel::scanStateChanged, [&] {
        if (model.scanState() == AppModel::ScanState::done) scanEnd = Clock::now();
    });
    const auto scanStart = Clock::now();
    model.startScan(root);
    runUntil([&] { return model.scanState() == AppModel::ScanState::done; });
    const double scanMs = std::chrono::duration<double, std::milli>(scanEnd - scanStart).count();
    runUntil([&] { return !map.tiles().empty(); });
    canvas.repaint();
    const double firstTilesMs = msSince(scanEnd);
    const std::shared_ptr<const OrletCore::FileTree> tree = model.tree();
    std::printf("tree: %lld nodes; scan %.0f ms; scan end to first tiles painted %.1f ms (%zu tiles)\n",
                static_cast<long long>(tree->count()), scanMs, firstTilesMs, map.tiles().size());

    // Drill-ins: the largest folder, painted; then the root again.
    std::vector<double> drillMs, backMs;
    for (int i = 0; i < drills; ++i) {
        const auto folder = largestFolder(map, *tree);
        if (!folder) break;
        const std::int64_t target = *folder->content.nodeIndex();
        auto start = Clock::now();
        map.clickAt(spot(*folder));
        runUntil([&] { return map.layoutKey() && map.layoutKey()->focus == target && !map.layoutJob().busy(); });
        canvas.repaint();
        drillMs.push_back(msSince(start));
        std::printf("drill-in %d: %s, %zu tiles, %.1f ms\n", i + 1, tree->name(target).c_str(), map.tiles().size(),
                    drillMs.back());
        start = Clock::now();
        map.setFocus(0);
        runUntil([&] { return map.layoutKey() && map.layoutKey()->focus == 0 && !map.layoutJob().busy(); });
        canvas.repaint();
        backMs.push_back(msSince(start));
    }

    // Hovers over the root's tiles.
    std::vector<double> hitMs, hoverPaintMs;
    QRandomGenerator random(7);
    const OrletCore::TreemapRect area = map.layoutRect();
    for (int i = 0; i < hovers; ++i) {
        const QPointF point(random.generateDouble() * area.width, random.generateDouble() * area.height);
        QRectF previous, current;
        const auto connection = QObject::connect(&map, &MapController::hoveredChanged, [&](QRectF p, QRectF c) {
            previous = p;
            current = c;
        });
        const auto start = Clock::now();
        map.hoverAt(point);
        hitMs.push_back(msSince(start));
        QRegion dirty;
        if (!previous.isEmpty()) dirty += previous.adjusted(-2, -2, 2, 2).toAlignedRect();
        if (!current.isEmpty()) dirty += current.adjusted(-2, -2, 2, 2).toAlignedRect();
        if (!dirty.isEmpty()) canvas.repaint(dirty);
        hoverPaintMs.push_back(msSince(start));
        QObject::disconnect(connection);
    }
    // The whole canvas painted again, as after a layout.
    std::vector<double> fullPaintMs;
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        canvas.repaint();
        fullPaintMs.push_back(msSince(start));
    }
    std::printf("whole canvas repaint, processor time: %.3f ms each\n",
                1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / 200);
    runUntil([] { return true; });

    const auto line = [](const char* what, const std::vector<double>& samples) {
        std::printf("%s: median %.3f ms, p95 %.3f ms, max %.3f ms (%zu)\n", what, percentile(samples, 0.5),
                    percentile(samples, 0.95), percentile(samples, 1.0), samples.size());
    };
    line("drill-in to painted", drillMs);
    line("back to the root, painted", backMs);
    line("hover hit-test", hitMs);
    line("hover with repaint", hoverPaintMs);
    line("whole canvas repaint", fullPaintMs);
    const nlohmann::json report = diagnostics.report();
    std::printf("diagnostics: drillP95Ms %.1f (%d), hoverP95Ms %.4f (%d), worst main-thread answer %.1f ms, %zu stalls over 100 ms\n",
                report["drillP95Ms"].get<double>(), report["drillSamples"].get<int>(), report["hoverP95Ms"].get<double>(),
                report["hoverSamples"].get<int>(), report["worstMainThreadStallMs"].get<double>(),
                report["stallsOver100Ms"].size());
    std::filesystem::remove_all(scratch);
    std::fflush(nullptr);
    std::_Exit(0);
}
