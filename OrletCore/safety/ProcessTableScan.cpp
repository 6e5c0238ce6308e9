#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/support/Parallel.hpp"

#include <algorithm>

namespace OrletCore::ProcessTableScan {
namespace {

// Reading one process costs some tens of microseconds; a thread is worth starting for about
// this many of them.
constexpr std::size_t processesPerThread = 24;
constexpr std::size_t chunk = 4;

} // namespace

ProcessUse useOf(const ProcessReader& reader, std::int32_t pid)
{
    if (auto info = reader.bsdInfo(pid)) return {pid, std::move(info->name)};
    return {pid, "pid " + std::to_string(pid)};
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body)
{
    const std::size_t threads = std::min<std::size_t>(platform::processorCount(), count / processesPerThread);
    forEachIndexInParallel("orlet.proc-scan", count, threads, chunk, body);
}

} // namespace OrletCore::ProcessTableScan
