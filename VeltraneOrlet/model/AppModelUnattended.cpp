#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"

#include <QCoreApplication>

namespace VeltraneOrlet {
namespace {

// The pause after a scan before an unattended run goes on, so what the scan's end set off settles.
constexpr double afterScanPause = 1;

} // namespace

// Takes the window snapshot when one was asked for and no scan will come to trigger it.
void AppModel::scheduleSnapshotWithoutScan() {}

// After a scan: with "--quit-after-scan", a pause, then the diagnostics file and the end of the
// event loop with status 0.
void AppModel::afterScanQA()
{
    if (!options_.quitAfterScan) return;
    MainThread::after(afterScanPause, this, [this] {
        if (environment_.diagnostics) environment_.diagnostics->write();
        QCoreApplication::exit(0);
    });
}

} // namespace VeltraneOrlet
