/*
 * Passes jobs to the event loop of the application object and turns seconds into timer waits. One
 * mutex guards both the closed flag and the handover, so a job is either queued before `close`
 * returns or dropped.
 */
#include "VeltraneOrlet/model/MainThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <climits>
#include <cmath>
#include <mutex>

namespace VeltraneOrlet::MainThread {
namespace {

std::mutex gate; // held while a job is handed over, so `close` waits for one being posted
bool closed = false;

} // namespace

void post(std::function<void()> job)
{
    const std::lock_guard lock(gate);
    QCoreApplication* application = QCoreApplication::instance();
    if (closed || application == nullptr) return;
    QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

Queue applicationQueue()
{
    return [](std::function<void()> job) { post(std::move(job)); };
}

void close()
{
    const std::lock_guard lock(gate);
    closed = true;
}

int clampedMilliseconds(double seconds)
{
    if (!(seconds > 0)) return 0; // below 0 and not-a-number wait nothing
    // Rounds up so that a wait is not cut short: 0.0012 s is 1.2 ms and becomes 2.
    const double milliseconds = std::ceil(seconds * 1000.0);
    // Casting a double outside the range of int is undefined, so large values and infinity end
    // here.
    if (!(milliseconds < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(milliseconds);
}

void after(double seconds, QObject* context, std::function<void()> job)
{
    QTimer::singleShot(clampedMilliseconds(seconds), Qt::PreciseTimer, context, std::move(job));
}

} // namespace VeltraneOrlet::MainThread
