#include "OrletCore/platform/Parallel.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

namespace OrletCore::platform {

void forEachIndexInParallel(const std::string& threadName, std::size_t count, std::size_t threads, std::size_t chunk,
                            const std::function<void(std::size_t)>& body)
{
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const std::size_t wanted = std::min(threads, chunks);
    if (wanted < 2) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const std::size_t start = next.fetch_add(chunk, std::memory_order_relaxed);
            if (start >= count) return;
            const std::size_t end = std::min(count, start + chunk);
            for (std::size_t i = start; i < end; ++i) body(i);
        }
    };
    std::vector<NamedThread> helpers;
    helpers.reserve(wanted - 1);
    for (std::size_t t = 1; t < wanted; ++t) helpers.emplace_back(threadName, NamedThread::defaultStack, work);
    work();
    for (auto& helper : helpers) helper.join();
}

} // namespace OrletCore::platform
