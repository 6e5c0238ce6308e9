// Times how long the confirmation and report sheets take to come on screen for long lists, under
// the offscreen platform in a temporary home:
//   tool_views_sheets [COUNT…]   (default 1000 10000 50000)
// Each line: the count, then the milliseconds until each sheet was shown and its first events ran.
#include "VeltraneOrlet/model/AppEnvironment.hpp"
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"

#include "tests/support/TempDir.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<OrletCore::DeletionItem> items(int count)
{
    std::vector<OrletCore::DeletionItem> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        OrletCore::DeletionItem item;
        item.id = "tidy:/home/ann/Projects/old/folder " + std::to_string(i);
        item.title = "folder " + std::to_string(i);
        item.url = "/home/ann/Projects/old/folder " + std::to_string(i);
        item.estimatedBytes = 4096;
        if (i % 3 == 0) item.note = "Holds 3 empty folders; nothing else is inside any of them.";
        made.push_back(std::move(item));
    }
    return made;
}

OrletCore::DeletionReport report(int count)
{
    OrletCore::DeletionReport made;
    made.sessionID = "bench";
    for (int i = 0; i < count; ++i) {
        made.moved.push_back({"folder " + std::to_string(i), "/home/ann/folder", 4096, std::nullopt});
        made.skipped.push_back({"file " + std::to_string(i), "/home/ann/file", "Changed since the scan \u2014 scan again"});
    }
    return made;
}

// Milliseconds until `sheet` is shown and the events its showing posted have run.
double shownAfter(const QElapsedTimer& timer, QWidget& sheet)
{
    sheet.show();
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    OrletTest::TempHome home; // the model's journal, Trash and settings stay in here
    QApplication application(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000, 50000};

    VeltraneOrlet::AppModel model(VeltraneOrlet::AppEnvironment::live());
    std::printf("%10s %14s %14s\n", "count", "confirm ms", "report ms");
    for (const int count : counts) {
        model.requestTrash(items(count));
        QElapsedTimer timer;
        timer.start();
        VeltraneOrlet::ConfirmTrashSheet confirm(model, *model.confirmRequest());
        const double confirmMs = shownAfter(timer, confirm);
        const OrletCore::DeletionReport shown = report(count);
        timer.restart();
        VeltraneOrlet::ReportView sheet(model, shown);
        const double reportMs = shownAfter(timer, sheet);
        std::printf("%10d %14.1f %14.1f\n", count, confirmMs, reportMs);
        model.setConfirmRequest(std::nullopt);
    }
    return 0;
}
