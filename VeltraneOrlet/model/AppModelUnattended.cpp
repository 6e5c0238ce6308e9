#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"

namespace VeltraneOrlet {
namespace {

bool unattended(const LaunchOptions& options)
{
    return options.snapshotPath.has_value() || options.quitAfterScan;
}

} // namespace

// A launch without "--scan": a wait, then the snapshot and, with "--quit-after-scan", the end.
void AppModel::scheduleSnapshotWithoutScan()
{
    if (options_.scanPath || !unattended(options_)) return;
    MainThread::after(options_.snapshotDelay.value_or(environment_.timing.snapshotWithoutScan), this,
                      [this] { endUnattendedRun(); });
}

// After every applied scan result, finished or cancelled: a pause, the finder of the screen being
// shown, a wait until every finder is done, then the snapshot and, with "--quit-after-scan", the end.
// Nothing cancels a run; a later scan starts a run of its own.
void AppModel::afterScanQA()
{
    if (!unattended(options_)) return;
    MainThread::after(environment_.timing.afterScanPause, this, [this] {
        switch (screen()) {
        case Screen::duplicates: findDuplicates(); break;
        case Screen::large: refreshLargeOld(false); break;
        case Screen::tidy: refreshTidy(false); break;
        case Screen::overview:
        case Screen::map:
        case Screen::uninstall:
        case Screen::journal: break;
        }
        snapshotOnceFindersAreDone();
    });
}

void AppModel::snapshotOnceFindersAreDone()
{
    if (duplicatesRunning() || largeOldRunning() || tidyRunning()) {
        MainThread::after(environment_.timing.finderPoll, this, [this] { snapshotOnceFindersAreDone(); });
        return;
    }
    MainThread::after(options_.snapshotDelay.value_or(environment_.timing.snapshotAfterScan), this,
                      [this] { endUnattendedRun(); });
}

// A picture that cannot be taken does not stop the run. The exit skips everything that runs when
// the event loop ends, so the diagnostics file is written here.
void AppModel::endUnattendedRun()
{
    if (options_.snapshotPath && environment_.unattended.writeSnapshot)
        environment_.unattended.writeSnapshot(*options_.snapshotPath);
    if (!options_.quitAfterScan) return;
    if (environment_.diagnostics) environment_.diagnostics->write();
    if (environment_.unattended.exit) environment_.unattended.exit(0);
}

} // namespace VeltraneOrlet
