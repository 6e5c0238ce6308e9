#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace OrletCore::platform {

// Calls `body(i)` once for every i below `count`, on the calling thread and up to `threads` − 1
// helper threads named `threadName`; each thread takes `chunk` indices at a time. Returns when
// every call has returned. Each call must touch only what belongs to its own index, so the result
// does not depend on the spread. With one thread, or work for only one chunk, it runs inline.
void forEachIndexInParallel(const std::string& threadName, std::size_t count, std::size_t threads, std::size_t chunk,
                            const std::function<void(std::size_t)>& body);

} // namespace OrletCore::platform
