/*
 * Puts together an application environment for tests: paths in a temporary home, a fake desktop,
 * preferences in memory and core services that mostly return fixed or empty results and log their
 * calls. What the operations record or read sits behind shared pointers, so a test can change
 * answers or inspect calls while the model runs. Scans do not finish by themselves: their handlers
 * are stored for the test to call. The two waiting functions at the end run the Qt event loop by
 * hand, which queued work needs in order to arrive.
 */
#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace VeltraneOrletTest {

// Can be called more than once. The environments it returns share one log, one set of preferences
// and one notification record, so a second model sees what the first one saved.
VeltraneOrlet::AppEnvironment FakeEnvironment::make(VeltraneOrlet::LaunchOptions options) const
{
    using namespace VeltraneOrlet;
    AppEnvironment environment;
    environment.home = home.path();
    environment.journalPath = home.dataHome() + "/Veltrane Orlet/journal.jsonl";
    environment.trashFolder = home.dataHome() + "/Trash";
    environment.options = std::move(options);
    environment.desktop = desktop.make();
    environment.preferences.read = [prefs = preferences](const std::string& key) -> std::optional<std::string> {
        const auto found = prefs->find(key);
        if (found == prefs->end()) return std::nullopt;
        return found->second;
    };
    environment.preferences.write = [prefs = preferences](const std::string& key, const std::string& value) {
        (*prefs)[key] = value;
    };

    CoreServices& core = environment.core;
    const auto log = this->log;
    core.dataVolumePath = [] { return std::string("/System/Volumes/Data"); };
    // A scan's completion carries the volume reader, and the log keeps the completions: the reader
    // holds the log weakly so the two do not keep each other alive.
    core.readVolume = [weak = std::weak_ptr(log)](const std::string& path) -> std::optional<OrletCore::VolumeInfo> {
        if (const auto held = weak.lock()) held->add("readVolume " + path);
        return volume();
    };
    // The pointer is captured and read at each call, so a test can grant or take away access after
    // the environment is made.
    core.fullDiskAccess = [log, access = access](const std::string& path) {
        log->add("fullDiskAccess " + path);
        return *access;
    };
    core.measure = [log](const std::string& path, std::int64_t workers) {
        {
            // The two lists grow under one lock, so the same index in both belongs to the same
            // call even when several threads measure at once. The thread's name is taken here
            // because this runs on whichever thread does the measuring.
            std::lock_guard guard(log->lock);
            log->measureThreads.push_back(OrletCore::platform::currentThreadName());
            log->measureWorkers.push_back(workers);
        }
        log->add("measure " + path);
        return OrletCore::TreeScanner::Measurement{trashBytes};
    };
    core.isReadable = [](const std::string&) { return true; };
    core.isMissing = [](const std::string&) { return false; };
    core.isWritable = [](const std::string&) { return true; };
    // Returns at once without scanning. The root, cancellation, progress and completion are stored
    // under one lock, so index i in all four lists is the same scan, and the test decides when and
    // with what result it ends.
    core.scan = [log](std::string root, std::shared_ptr<const OrletCore::ScanCancellation> cancellation,
                      CoreServices::ScanProgressHandler progress, CoreServices::ScanCompletion completion) {
        std::lock_guard guard(log->lock);
        log->scannedRoots.push_back(root);
        log->scanCancellations.push_back(std::move(cancellation));
        log->scanProgress.push_back(std::move(progress));
        log->scanCompletions.push_back(std::move(completion));
    };
    core.openFileSnapshot = [](std::int32_t) { return OrletCore::InUseChecker::OpenFiles{}; };
    // Every path counts as its own canonical form, so links are not resolved here.
    core.canonical = [](const std::string& path) { return std::optional<std::string>(path); };
    core.largeOld = [](const OrletCore::LargeOldQuery&, const OrletCore::FileTree&, const OrletCore::SafetyPolicy&,
                       std::chrono::system_clock::time_point, const OrletCore::InUseChecker::OpenFiles&) {
        return std::vector<OrletCore::LargeOldQuery::Row>();
    };
    core.emptyFolders = [](const OrletCore::EmptyFolderFinder&, const OrletCore::FileTree&, const std::string&,
                           const OrletCore::SafetyPolicy&) { return std::vector<OrletCore::EmptyFolderFinder::Row>(); };
    core.brokenShortcuts = [](const OrletCore::FileTree&, const std::string&, const OrletCore::SafetyPolicy&) {
        return std::vector<OrletCore::BrokenShortcutFinder::Row>();
    };
    core.duplicates = [](std::uint64_t, const OrletCore::FileTree&, const std::string&,
                         const OrletCore::DuplicateFinder::Progress&, const OrletCore::DuplicateFinder::IsCancelled&) {
        return std::vector<OrletCore::DuplicateGroup>();
    };
    core.installedApps = [](const std::vector<std::string>&) { return std::vector<OrletCore::InstalledApp>(); };
    // The plan holds the app and otherwise keeps its defaults.
    core.planUninstall = [](const OrletCore::InstalledApp& app, const std::vector<OrletCore::InstalledApp>&,
                            const OrletCore::LeftoverMatcher&, const OrletCore::SafetyPolicy&) {
        OrletCore::UninstallPlan plan;
        plan.app = app;
        return plan;
    };
    // The policy itself is the real class. Only its two questions about the system are answered
    // here, each path being writable and unrestricted, so its decisions do not depend on the
    // machine's permissions.
    core.makePolicy = [log](const std::string& homePath) {
        log->add("makePolicy");
        OrletCore::SafetyPolicy::Settings settings;
        settings.home = homePath;
        OrletCore::SafetyPolicy::Operations operations;
        operations.isWritable = [](const std::string&) { return true; };
        operations.isRestricted = [](const std::string&) { return false; };
        return OrletCore::SafetyPolicy(std::move(settings), std::move(operations));
    };
    core.makeSession = [log](OrletCore::Trasher trasher) {
        log->add("makeSession");
        return std::make_unique<OrletCore::DeletionSession>(std::move(trasher));
    };
    // Unlike the services above, these two are the live ones and act on real files. Tests that
    // delete or put back should give them paths inside the temporary home.
    core.trash = CoreServices::live().trash;
    core.restore = CoreServices::live().restore;
    // Unattended runs: short waits, a snapshot and an exit that are only written down.
    environment.timing.afterScanPause = 0.01;
    environment.timing.finderPoll = 0.01;
    environment.timing.snapshotAfterScan = 0.02;
    environment.timing.snapshotWithoutScan = 0.02;
    // Reports success although no file is written, so a test has to look for the "snapshot" line
    // in the log and not for a file.
    environment.unattended.writeSnapshot = [log](const std::string& path) {
        log->add("snapshot " + path);
        return true;
    };
    environment.unattended.exit = [log](int status) { log->add("exit " + std::to_string(status)); };
    // The clock stands still: each call gives the same moment, which keeps texts and ages derived
    // from the time repeatable.
    environment.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); };

    Notifier::Operations& notify = environment.notifications;
    // The answer is given before this returns, so the caller's callback runs inside its own
    // request. The request is counted whether or not the service answers.
    notify.askService = [sink = notifications](Notifier::Answer answered) {
        ++sink->permissionRequests;
        answered(sink->serviceAnswers);
    };
    // A notification is recorded only while the service answers; otherwise the callback gets false
    // and `shown` stays as it was.
    notify.show = [sink = notifications](const Notification& notification, Notifier::Answer shown) {
        if (sink->serviceAnswers) sink->shown.push_back(notification);
        shown(sink->serviceAnswers);
    };
    notify.setBadge = [sink = notifications](const std::string& label) { sink->badges.push_back(label); };
    return environment;
}

// Checks the condition before the clock, so one that already holds returns true without processing
// any events, and one met in the last pass still counts. With `seconds` at 0.5 it gives up once
// more than 500 ms have passed. Call it on the thread whose events are awaited, since only that
// thread's are processed.
bool waitUntil(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Processing events returns as soon as none are pending, so without this pause the loop
        // would spin and take time from the workers it waits for.
        QThread::msleep(1);
    }
    return true;
}

// Runs for the whole time given, with no early way out, which suits checks that something does not
// happen. Use `waitUntil` where there is a condition to wait for.
void settle(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Objects left to go "later" go now: outside an event loop nothing else deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace VeltraneOrletTest
