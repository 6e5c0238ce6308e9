#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Parallel.hpp"

namespace OrletCore::ProcessTableScan {
namespace {

// Reading one process costs some microseconds; waking the team is worth it from about this many
// processes on.
constexpr std::size_t spreadFrom = 48;
constexpr std::size_t chunk = 4;

ProcessUse named(std::int32_t pid, std::optional<ProcessReader::BSDInfo> info)
{
    if (info && !info->name.empty()) return {pid, std::move(info->name)};
    return {pid, "pid " + std::to_string(pid)};
}

} // namespace

ProcessUse useOf(const ProcessReader& reader, std::int32_t pid)
{
    return named(pid, reader.bsdInfo(pid));
}

ProcessUse useOf(const ProcessReader::Process& process)
{
    return named(process.pid(), process.bsdInfo());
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
                                                  ProcessReader::Process::*read)() const)
{
    const std::vector<std::int32_t> pids = reader.processesToRead();
    std::vector<std::optional<ProcessFiles>> found(pids.size());
    forEachIndex(pids.size(), [&](std::size_t i) {
        if (pids[i] == excluding) return;
        const auto process = reader.open(pids[i]);
        if (!process) return;
        auto files = ((*process).*read)();
        if (files && files->empty() && process->runsNoProgram()) reader.rememberIfKernelThread(*process);
        if (!files || files->empty()) return;
        found[i] = ProcessFiles{useOf(*process), std::move(*files)};
    });
    std::vector<ProcessFiles> result;
    for (auto& entry : found)
        if (entry) result.push_back(std::move(*entry));
    return result;
}

} // namespace OrletCore::ProcessTableScan
