// Scans a root through the application's model, as the window does, and headless on one thread
// of this process, in turns, and prints what each took.
//
//   tool_model_scan ROOT [--runs N]
//
// For each model scan: the seconds from startScan to the result on the main thread, the walker's
// progress reports and how many of them reached the main thread, and the diagnostics watchdog's
// longest answer and its stalls over 100 ms from the start of the scan until 0.5 s after its end
// and over a second scan that starts by dropping the first one's tree.
// The model runs on the real core services with its home, journal and Trash in a temporary folder.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"

#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using namespace VeltraneOrlet;
using Seconds = std::chrono::duration<double>;

struct ModelRun {
    double seconds = 0;
    int progressUpdates = 0;
    std::shared_ptr<std::atomic<int>> reports = std::make_shared<std::atomic<int>>(0); // the walker's
    double worstMs = 0;
    std::size_t stalls = 0;
    std::int64_t nodes = 0;
    int reportsSeen = 0, progressSeen = 0; // of the first scan
    double rescanStartMs = 0; // startScan on the main thread while a tree is held
};

ModelRun scanThroughModel(const std::string& root, const std::filesystem::path& scratch)
{
    AppEnvironment environment = AppEnvironment::live();
    environment.home = scratch.string();
    environment.journalPath = (scratch / "journal.jsonl").string();
    environment.trashFolder = (scratch / "Trash").string();
    environment.options = LaunchOptions();
    Diagnostics diagnostics((scratch / "d.json").string());
    environment.diagnostics = &diagnostics;

    ModelRun run;
    environment.core.scan = [live = environment.core.scan, reports = run.reports](
                                std::string scanned, std::shared_ptr<const OrletCore::ScanCancellation> cancellation,
                                CoreServices::ScanProgressHandler progress, CoreServices::ScanCompletion completion) {
        live(std::move(scanned), std::move(cancellation),
             [reports, progress](const OrletCore::ScanProgress& p) {
                 ++*reports;
                 progress(p);
             },
             std::move(completion));
    };
    AppModel model(std::move(environment));
    QEventLoop loop;
    QObject::connect(&model, &AppModel::progressChanged, [&] { ++run.progressUpdates; });
    QObject::connect(&model, &AppModel::scanStateChanged, [&] {
        if (model.scanState() == AppModel::ScanState::done) loop.quit();
    });
    // The model's own start-up work settles first.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();

    const double worstBefore = diagnostics.watchdog().worst();
    const std::size_t stallsBefore = diagnostics.watchdog().recorded().size();
    const auto started = std::chrono::steady_clock::now();
    model.startScan(root);
    loop.exec();
    run.seconds = Seconds(std::chrono::steady_clock::now() - started).count();
    run.nodes = model.tree() ? model.tree()->count() : 0;
    QTimer::singleShot(500, &loop, &QEventLoop::quit); // the end of the scan's aftermath
    loop.exec();

    run.reportsSeen = run.reports->load();
    run.progressSeen = run.progressUpdates;

    // Scanning again lets the main thread drop the last tree.
    const auto again = std::chrono::steady_clock::now();
    model.startScan(root);
    run.rescanStartMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count();
    loop.exec();
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    run.worstMs = diagnostics.watchdog().worst();
    run.stalls = diagnostics.watchdog().recorded().size() - stallsBefore;
    if (worstBefore > run.worstMs) run.worstMs = worstBefore;
    return run;
}

double scanHeadless(const std::string& root, std::int64_t& nodes)
{
    const OrletCore::ScanCancellation never;
    const auto started = std::chrono::steady_clock::now();
    const OrletCore::ScanResult result = OrletCore::TreeScanner::scan(root, std::nullopt, never, nullptr);
    const double seconds = Seconds(std::chrono::steady_clock::now() - started).count();
    nodes = result.tree.count();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tool_model_scan ROOT [--runs N]\n");
        return 2;
    }
    const std::string root = argv[1];
    int runs = 3;
    if (argc >= 4 && std::string(argv[2]) == "--runs") runs = std::max(1, std::atoi(argv[3]));

    QCoreApplication application(argc, argv);
    const auto scratch = std::filesystem::temp_directory_path() / ("tool_model_scan." + std::to_string(OrletCore::platform::currentProcessId()));
    std::filesystem::create_directories(scratch);

    for (int i = 0; i < runs; ++i) {
        std::int64_t headlessNodes = 0;
        const double headless = scanHeadless(root, headlessNodes);
        const ModelRun model = scanThroughModel(root, scratch);
        std::printf("run %d: headless %.3f s (%lld nodes) | model %.3f s (%lld nodes), %d of %d progress reports reached the main thread, "
                    "rescan's start %.1f ms; over both scans worst main-thread answer %.1f ms, %zu stalls over 100 ms\n",
                    i + 1, headless, static_cast<long long>(headlessNodes), model.seconds,
                    static_cast<long long>(model.nodes), model.progressSeen, model.reportsSeen, model.rescanStartMs, model.worstMs, model.stalls);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
