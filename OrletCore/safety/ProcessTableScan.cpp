#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Parallel.hpp"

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
    if (auto info = reader.bsdInfo(pid); info && !info->name.empty()) return {pid, std::move(info->name)};
    return {pid, "pid " + std::to_string(pid)};
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body)
{
    const std::size_t threads = std::min<std::size_t>(platform::processorCount(), count / processesPerThread);
    platform::forEachIndexInParallel("orlet.proc-scan", count, threads, chunk, body);
}

std::vector<ProcessFiles> filesOfEveryProcess(const ProcessReader& reader, std::int32_t excluding,
                                              std::optional<std::vector<ProcessReader::VnodeRef>> (
                                                  ProcessReader::*read)(std::int32_t) const)
{
    const std::vector<std::int32_t> pids = reader.allPIDs();
    std::vector<std::optional<ProcessFiles>> found(pids.size());
    forEachIndex(pids.size(), [&](std::size_t i) {
        if (pids[i] == excluding) return;
        auto files = (reader.*read)(pids[i]);
        if (!files || files->empty()) return;
        found[i] = ProcessFiles{useOf(reader, pids[i]), std::move(*files)};
    });
    std::vector<ProcessFiles> result;
    for (auto& entry : found)
        if (entry) result.push_back(std::move(*entry));
    return result;
}

} // namespace OrletCore::ProcessTableScan
