#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Parallel.hpp"

namespace OrletCore::ProcessTableScan {
namespace {

// Reading one process costs some microseconds; waking the team is worth it from about this many
// processes on.
constexpr std::size_t spreadFrom = 48;
constexpr std::size_t chunk = 4;

} // namespace

ProcessUse useOf(const ProcessReader& reader, std::int32_t pid)
{
    if (auto info = reader.bsdInfo(pid); info && !info->name.empty()) return {pid, std::move(info->name)};
    return {pid, "pid " + std::to_string(pid)};
}

platform::ParallelTeam& team()
{
    // Never destroyed, like the shared team: its threads sleep between passes.
    static platform::ParallelTeam* const threads = new platform::ParallelTeam("orlet.proc-scan", platform::processorCount());
    return *threads;
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count < spreadFrom) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    team().forEachIndex(count, chunk, body);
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
