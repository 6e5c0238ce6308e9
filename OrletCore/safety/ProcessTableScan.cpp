#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

namespace OrletCore::ProcessTableScan {
namespace {

// Reading one process costs some tens of microseconds; a thread is worth starting for about
// this many of them.
constexpr std::size_t processesPerThread = 24;
constexpr std::size_t chunk = 4;
constexpr std::size_t threadStack = 512 * 1024;

} // namespace

ProcessUse useOf(const ProcessReader& reader, std::int32_t pid)
{
    if (auto info = reader.bsdInfo(pid)) return {pid, std::move(info->name)};
    return {pid, "pid " + std::to_string(pid)};
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body)
{
    const std::size_t wanted = std::min<std::size_t>(platform::processorCount(), count / processesPerThread);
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
    std::vector<platform::NamedThread> helpers;
    helpers.reserve(wanted - 1);
    for (std::size_t t = 1; t < wanted; ++t) helpers.emplace_back("orlet.proc-scan", threadStack, work);
    work();
    for (auto& helper : helpers) helper.join();
}

} // namespace OrletCore::ProcessTableScan
