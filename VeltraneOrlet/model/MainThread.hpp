#pragma once

#include <functional>

class QObject;

// Work that must run on the main thread, the only thread that touches the model and the views.
namespace VeltraneOrlet::MainThread {

// Runs `job` on the main thread as a new event, from any thread. The job goes to the application
// object, which outlives every model; it is dropped when the event loop has ended.
void post(std::function<void()> job);

// Drops every job posted from now on. Called before the application object goes, so a worker that
// finishes while it is being destroyed posts to nothing.
void close();

// Runs `job` on the main thread after `seconds` on the monotonic clock (at once for 0, below 0 or
// no number); the wait ends with `context`, which must live on the main thread.
void after(double seconds, QObject* context, std::function<void()> job);

// A wait in whole milliseconds a timer can take: 0 for 0, below 0 or no number, at most INT_MAX.
int clampedMilliseconds(double seconds);

} // namespace VeltraneOrlet::MainThread
