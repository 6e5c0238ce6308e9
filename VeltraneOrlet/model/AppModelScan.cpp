#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/scanning/TreeScanner.hpp"

#include <chrono>
#include <mutex>
#include <utility>

namespace VeltraneOrlet {
namespace {

// A scan's progress on its way to the main thread. The scan thread leaves its newest snapshot in
// one slot and sends a delivery only when none is on its way; a delivery carries whatever is
// newest when it is applied and keeps the scanner's pace, however often the walker reports.
class ProgressRelay {
public:
    // Scan thread: keeps the snapshot; true when a delivery must be sent for it.
    bool offer(const OrletCore::ScanProgress& snapshot)
    {
        const std::lock_guard guard(lock_);
        newest_ = snapshot;
        return !std::exchange(sending_, true);
    }

    // Main thread: the snapshot not yet applied, if any; the next offer sends a delivery again.
    std::optional<OrletCore::ScanProgress> take()
    {
        lastDelivery_ = std::chrono::steady_clock::now();
        const std::lock_guard guard(lock_);
        sending_ = false;
        return std::exchange(newest_, std::nullopt);
    }

    // Main thread: how long a delivery that arrives now waits to keep the pace, in seconds.
    double wait() const
    {
        if (!lastDelivery_) return 0;
        const auto due = *lastDelivery_ + std::chrono::duration<double>(OrletCore::TreeScanner::progressInterval);
        return std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count();
    }

private:
    std::mutex lock_;
    std::optional<OrletCore::ScanProgress> newest_;
    bool sending_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastDelivery_; // main thread only
};

void mark(const AppModel& model, const char* name)
{
    if (Diagnostics* diagnostics = model.diagnostics()) diagnostics->mark(name);
}

} // namespace

void AppModel::startScan(const std::string& root)
{
    if (!canStartScan()) return; // a running scan is never replaced, nor one without access started

    if (cancellation_.get()) cancellation_.get()->cancel(); // it belongs to a scan that has ended
    auto handle = std::make_shared<OrletCore::ScanCancellation>();
    cancellation_.set(*this, handle);
    const Latest::Number scan = scans_.next();
    scanRoot_.set(*this, root);
    scanState_.set(*this, ScanState::scanning);
    progress_.set(*this, std::nullopt);
    tree_.set(*this, nullptr);
    coverage_.set(*this, std::nullopt);
    bumpTreeVersion();
    mark(*this, "scanStarted");

    // Main thread: a value belongs to this scan while no newer scan has started.
    const auto isCurrent = [scan](const AppModel& model) { return model.scans_.isNewest(scan); };
    const auto relay = std::make_shared<ProgressRelay>();
    // Main thread: shows the newest snapshot not yet shown.
    const auto deliver = [relay, isCurrent](AppModel& model) {
        if (auto snapshot = relay->take(); snapshot && isCurrent(model)) model.progress_.set(model, std::move(*snapshot));
    };

    environment_.core.scan(
        root, handle,
        // The scan's thread ("orlet.scan"), at every report of the walk.
        [receiver = receiver(), relay, deliver](const OrletCore::ScanProgress& snapshot) {
            if (!relay->offer(snapshot)) return; // the delivery on its way takes this one along
            // Main thread, as is the paced delivery after it.
            MainThread::post(receiver, [relay, deliver](AppModel& model) {
                const double wait = relay->wait();
                if (wait <= 0) deliver(model);
                else MainThread::after(wait, &model, [&model, deliver] { deliver(model); });
            });
        },
        // The scan's thread, once, when the walk has returned.
        [receiver = receiver(), relay, isCurrent, wholeDisk = root == environment_.core.dataVolumePath(),
         readVolume = environment_.core.readVolume, root](OrletCore::ScanResult result) {
            auto shared = std::make_shared<OrletCore::ScanResult>(std::move(result));
            // The disk may have filled or emptied while it was walked: the coverage is measured
            // against the volume as it is now, read here on the scan's thread.
            std::optional<OrletCore::VolumeInfo> volume = wholeDisk ? readVolume(root) : std::nullopt;
            // Main thread.
            MainThread::post(receiver, [relay, isCurrent, wholeDisk, volume, shared](AppModel& model) {
                if (!isCurrent(model)) return; // a newer scan replaced this one
                // The last snapshot first, so the figures shown end where the scan ended.
                if (auto snapshot = relay->take()) model.progress_.set(model, std::move(*snapshot));
                auto tree = std::make_shared<const OrletCore::FileTree>(std::move(shared->tree));
                model.tree_.set(model, tree); // a cancelled scan's partial tree too
                if (volume) model.storeVolume(volume); // an unreadable volume keeps the last figures
                if (wholeDisk && model.volume())
                    model.coverage_.set(model, OrletCore::Coverage(model.volume()->used, *tree));
                model.scanState_.set(model, shared->cancelled ? ScanState::cancelled : ScanState::done);
                model.bumpTreeVersion();
                mark(model, "scanComplete");
                model.afterScanQA();
            });
        });
}

void AppModel::chooseFolderAndScan()
{
    // The chooser opens only when its choice could be scanned.
    if (!canStartScan() || !environment_.desktop.chooseFolder) return;
    if (const auto folder = environment_.desktop.chooseFolder(Texts::chooseFolderMessage)) startScan(*folder);
}

void AppModel::cancelScan()
{
    if (cancellation_.get()) cancellation_.get()->cancel();
}

} // namespace VeltraneOrlet
