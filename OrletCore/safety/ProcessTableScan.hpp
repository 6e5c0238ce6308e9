#pragma once

#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessUse.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Shared by the in-use check and the snapshots that walk the whole process table.
namespace OrletCore::ProcessTableScan {

// The process with its name, or "pid " and the identifier when its name cannot be read.
ProcessUse useOf(const ProcessReader& reader, std::int32_t pid);
ProcessUse useOf(const ProcessReader::Process& process);

// The files one process holds, with the process.
struct ProcessFiles {
    ProcessUse use;
    std::vector<ProcessReader::VnodeRef> files;
};

// Reads, spread over threads, one kind of file list (`&ProcessReader::Process::openFiles` or
// `&ProcessReader::Process::mappedFiles`) of every process but `excluding`; the processes whose
// list could be read and holds something, in process order.
std::vector<ProcessFiles> filesOfEveryProcess(const ProcessReader& reader, std::int32_t excluding,
                                              std::optional<std::vector<ProcessReader::VnodeRef>> (
                                                  ProcessReader::Process::*read)() const);

// Calls `body(i)` once for every i below `count`, one process each, spread over the team's
// threads as `threadsFor` says for the machine as it is now; returns when every call has returned.
// Each call must touch only its own slot of whatever it fills, so the result does not depend on
// the spread.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body);

// How many threads, the caller's included, a pass over `processes` processes uses on a machine of
// `processors` processors where `runnable` threads are ready to run now, the caller among them
// (nothing when that is not known). Reading a process takes some tens of microseconds, nearly all
// of it in the kernel; a thread that joins a pass costs its waking and a share of the kernel's
// locks, so the more threads a pass takes the more processor time it costs in all, while past a
// few dozen processes a thread the pass no longer ends sooner: a desktop's table of some 250
// processes takes about as long on six threads as on fifteen, and less processor time, where one
// of 700 still gains from every processor. On a machine with idle processors a pass over fewer
// than `spreadFrom` processes is about as quick on the caller alone, so it stays there. Where
// other programs keep half the processors or more busy, a thread gets only a share of one, and a
// pass spreads from `spreadOnBusyFrom` processes on.
inline constexpr std::size_t processesPerThread = 48;
inline constexpr std::size_t spreadFrom = 48;
inline constexpr std::size_t spreadOnBusyFrom = 12;
std::size_t threadsFor(std::size_t processes, unsigned processors, std::optional<unsigned> runnable);

// The threads of every pass over the process table, kept for the life of the process: the first
// pass that spreads starts them, and the passes of a trash session, one per item, only wake them.
platform::ParallelTeam& team();

} // namespace OrletCore::ProcessTableScan
