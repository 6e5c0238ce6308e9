#pragma once

#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

class QObject;

// Work that must run on the main thread, the only thread that touches the model and the views.
namespace VeltraneOrlet::MainThread {

// Runs `job` on the main thread as a new event, from any thread. The job goes to the application
// object, which outlives every model; it is dropped when the event loop has ended.
void post(std::function<void()> job);

// Drops every job posted from now on. Called before the application object goes, so a worker that
// finishes while it is being destroyed posts to nothing.
void close();

// Where work handed back from other threads waits for the main thread; called from any thread,
// it keeps the order the jobs came in. The application's queue is the live one; a test may hold
// the jobs and let them run in an order of its own.
using Queue = std::function<void(std::function<void()> job)>;

// The application object's event queue, through `post` above.
Queue applicationQueue();

// The object that the result of work started elsewhere goes back to, with the queue it goes
// through. Made on the main thread; copied and carried by the work on any thread; the object is
// looked at only on the main thread, when a job for it comes out of the queue.
template <typename Object>
class Receiver {
public:
    Receiver(Object& object, Queue queue) : object_(&object), queue_(std::move(queue)) {}

private:
    template <typename Target>
    friend void post(const Receiver<Target>& receiver, std::type_identity_t<std::function<void(Target&)>> job);

    QPointer<Object> object_; // a weak reference: it counts atomically, from any thread
    Queue queue_;
};

// Hands `job` back to the main thread from any thread, through the receiver's queue; there it runs
// with the receiver when the receiver still lives, and is dropped when it has gone.
template <typename Object>
void post(const Receiver<Object>& receiver, std::type_identity_t<std::function<void(Object&)>> job)
{
    receiver.queue_([object = receiver.object_, job = std::move(job)] {
        if (object) job(*object);
    });
}

// Runs `job` on the main thread after `seconds` on the monotonic clock (at once for 0, below 0 or
// no number); the wait ends with `context`, which must live on the main thread.
void after(double seconds, QObject* context, std::function<void()> job);

// A wait in whole milliseconds a timer can take: 0 for 0, below 0 or no number, at most INT_MAX.
int clampedMilliseconds(double seconds);

} // namespace VeltraneOrlet::MainThread
