/*
 * Walks the process table in parallel and gathers, for each process that can be read, one list of
 * the files it holds. filesOfEveryProcess takes the identifiers once, and forEachIndex hands out
 * their indexes to the long-lived team with a thread count from threadsFor. Each index writes only
 * its own slot, so the results need no lock and keep the order of the identifiers.
 */
#include "OrletCore/safety/ProcessTableScan.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/platform/Scheduling.hpp"

#include <algorithm>

namespace OrletCore::ProcessTableScan {
namespace {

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
    // Never destroyed, like the shared team: its threads sleep between passes. Every pass waits
    // for its last helper, so they take short turns, which a busy machine gives back sooner.
    static platform::ParallelTeam* const threads =
        new platform::ParallelTeam("orlet.proc-scan", platform::processorCount(), platform::TimeSlices::brief);
    return *threads;
}

std::size_t threadsFor(std::size_t processes, unsigned processors, std::optional<unsigned> runnable)
{
    // An unknown count is taken as no other load, so the higher threshold, spreadFrom, then
    // applies.
    const unsigned others = runnable && *runnable > 0 ? *runnable - 1 : 0;
    // Doubling avoids rounding half the processors down: with 5 processors, 2 other threads give 4
    // and are not busy, 3 give 6 and are.
    const bool busy = 2 * static_cast<std::size_t>(others) >= processors;
    if (processes < (busy ? spreadOnBusyFrom : spreadFrom)) return 1;
    // Rounds up, so 100 processes at 48 a thread want 3 threads. On a busy machine 12 processes
    // would want 1, which the lower bound lifts to 2; the upper bound is at least 2 because clamp
    // needs its bounds in order.
    const std::size_t wanted = (processes + processesPerThread - 1) / processesPerThread;
    return std::clamp<std::size_t>(wanted, 2, std::max(processors, 2u));
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body)
{
    // A pass too small to spread on any machine asks nothing of the kernel.
    const std::size_t threads =
        count < spreadOnBusyFrom ? 1 : threadsFor(count, static_cast<unsigned>(team().size()), platform::runnableThreads());
    team().forEachIndex(count, chunk, threads, body);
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
        // An empty list is not a failed read: only a list that was read, held nothing and belongs
        // to a process without a program is passed on to be remembered.
        if (files && files->empty() && process->runsNoProgram()) reader.rememberIfKernelThread(*process);
        if (!files || files->empty()) return;
        // The name is looked up only here, so processes that are left out cost no such call.
        found[i] = ProcessFiles{useOf(*process), std::move(*files)};
    });
    std::vector<ProcessFiles> result;
    for (auto& entry : found)
        if (entry) result.push_back(std::move(*entry));
    return result;
}

} // namespace OrletCore::ProcessTableScan
