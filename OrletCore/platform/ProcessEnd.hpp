#pragma once

// How the process ends: at once, without the destructors of statics, which must not run under
// worker threads that are still busy, but never in the middle of a step that the disk must see
// whole, such as a move to the Trash and the journal line that records it.
namespace OrletCore::platform::ProcessEnd {

// A step the process's end waits for. While one lives, on any thread, the end waits for it; once
// the end has begun, a new one waits for the process to be gone instead, so its step never starts.
class WholeStep {
public:
    WholeStep();
    ~WholeStep();
    WholeStep(const WholeStep&) = delete;
    WholeStep& operator=(const WholeStep&) = delete;
};

// Begins the end: waits for the whole steps under way on other threads (the calling thread's own
// cannot finish while it waits, and are not waited for) and keeps new ones from starting: the
// process may end at any moment after it answers. Called again, it waits the same way.
void begin();

// Ends the process with `status` as `main` does: once `begin` has answered, with the standard
// streams flushed, no exit handler or destructor run. From any thread; a second call, from another
// thread, waits for the first one's end.
[[noreturn]] void now(int status);

// Waits for the end that another thread makes of the process.
[[noreturn]] void awaitTheEnd();

} // namespace OrletCore::platform::ProcessEnd
