#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The map a file system keeps of where a file's bytes lie on the disk (FIEMAP).
namespace OrletCore::platform {

// One run of a file's bytes that the file system maps to blocks.
struct Extent {
    std::uint64_t logical = 0; // where the run starts in the file
    std::uint64_t length = 0;
    bool shared = false; // its blocks are also another file's (a reflinked copy, a snapshot)
    bool last = false;   // the file's last run
};

// Shows `visit` the runs of the open file at or past `from`, in order, until `visit` answers
// false, the last run was shown, or `most` runs were. False where the map could not be read on
// the way (a file system that keeps none, such as tmpfs), after the runs shown before.
bool forEachExtent(int fd, std::uint64_t from, std::size_t most, const std::function<bool(const Extent&)>& visit);

} // namespace OrletCore::platform
