#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/MainThread.hpp"

#include <QTimer>

namespace VeltraneOrlet {

// Switches the low-disk alert on or off and saves the setting; switching it on asks whether
// notifications may be shown (the loop runs whatever the answer) and restarts the loop.
void AppModel::setLowDiskEnabled(bool enabled)
{
    OrletCore::LowDiskSettings settings = lowDisk();
    settings.enabled = enabled;
    if (settings == lowDisk()) emit lowDiskChanged(); // observers hear of every switch
    else lowDisk_.set(*this, settings);
    saveLowDisk();
    if (enabled) notifier_.requestPermission([](bool) {});
    restartAlertLoop();
}

// Sets the free-space threshold below which the alert fires and saves the setting; a running
// loop reads it at its next check.
void AppModel::setLowDiskThreshold(std::uint64_t bytes)
{
    OrletCore::LowDiskSettings settings = lowDisk();
    settings.threshold = bytes;
    lowDisk_.set(*this, settings);
    saveLowDisk();
}

void AppModel::saveLowDisk()
{
    if (environment_.preferences.write) environment_.preferences.write(lowDiskKey, lowDisk().encoded());
}

// Stops the running loop and, while the alert is on, starts a new one whose first check comes at
// once. The alert's memory of its last notification outlives the loops, so switching off and on
// again does not shorten the wait between two notifications.
void AppModel::restartAlertLoop()
{
    QTimer* const previous = alertTask_.get();
    if (previous != nullptr) previous->stop(); // the handle stays until a new loop replaces it
    const Latest::Number loop = alertLoops_.next();
    if (!lowDisk().enabled) return;

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // waits of minutes, without the coarse timer's slack
    connect(timer, &QTimer::timeout, this, [this, loop] { checkLowDisk(loop); });
    if (previous != nullptr) previous->deleteLater();
    alertTask_.set(*this, timer);
    timer->start(0);
}

void AppModel::checkLowDisk(Latest::Number loop)
{
    if (!alertLoops_.isNewest(loop)) return;
    // The reading is the one the Overview shows; an unreadable volume skips this check.
    const std::optional<OrletCore::VolumeInfo> volume = environment_.core.readVolume(environment_.core.dataVolumePath());
    storeVolume(volume);
    if (volume) {
        const std::chrono::system_clock::time_point now = environment_.now();
        OrletCore::LowDiskAlert alert = lowDiskAlert_.get();
        const std::optional<OrletCore::LowDiskAlert::Message> message = alert.evaluate(volume->free, lowDisk(), now);
        lowDiskAlert_.set(*this, alert);
        if (message) {
            // The next wait starts once the notification has been handed over.
            notifier_.post(*message, now, [receiver = receiver(), loop] {
                MainThread::post(receiver, [loop](AppModel& model) { model.scheduleLowDiskCheck(loop); });
            });
            return;
        }
    }
    scheduleLowDiskCheck(loop);
}

void AppModel::scheduleLowDiskCheck(Latest::Number loop)
{
    if (!alertLoops_.isNewest(loop)) return;
    alertTask_.get()->start(MainThread::clampedMilliseconds(environment_.timing.lowDiskPeriod));
}

} // namespace VeltraneOrlet
