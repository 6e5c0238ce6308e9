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

// Calls `body(i)` once for every i below `count`, spread over the team's threads when the count is
// large enough to gain from it; returns when every call has returned. Each call must touch only
// its own slot of whatever it fills, so the result does not depend on the spread.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body);

// The threads of every pass over the process table, kept for the life of the process: the first
// pass that spreads starts them, and the passes of a trash session, one per item, only wake them.
platform::ParallelTeam& team();

} // namespace OrletCore::ProcessTableScan
