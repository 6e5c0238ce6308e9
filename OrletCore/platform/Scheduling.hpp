#pragma once

#include <cstdint>
#include <optional>

namespace OrletCore::platform {

// How many threads the kernel has ready to run at this moment on all processors together, those
// running included (the caller among them); nothing where the kernel does not say. It is one
// instant's count and changes from one moment to the next.
std::optional<unsigned> runnableThreads();

// The longest turn on a processor that a thread asking for short turns is given at once.
inline constexpr std::uint64_t shortTimeSliceNanos = 100'000;

// For as long as it lives, the calling thread asks the scheduler for short turns on a processor:
// on a machine whose processors other programs keep busy, it then waits less for one each time it
// wakes (after a flush to disk, or when handed work), for the same share of processor time. Its
// policy and priority stay as they were; at the end it takes the scheduler's own turn again. Where
// the kernel cannot set a thread's turn, it changes nothing.
class ShortTimeSlices {
public:
    ShortTimeSlices();
    ~ShortTimeSlices();
    ShortTimeSlices(const ShortTimeSlices&) = delete;
    ShortTimeSlices& operator=(const ShortTimeSlices&) = delete;

private:
    bool set_ = false;
};

// The calling thread's turn on a processor as the kernel gives it; nothing where it does not say.
std::optional<std::uint64_t> timeSliceNanos();

} // namespace OrletCore::platform
