#pragma once

#include <cstdint>
#include <optional>

// Where the kernel shows its process table: a folder per process, named by its identifier.
namespace OrletCore::platform {

inline constexpr const char* processTableRoot = "/proc";

// How many processes and threads the kernel has started since it booted ("processes" of the
// table's "stat"); nothing when that cannot be read. The kernel counts a process as it enters the
// table, in the same step, so a listing of the table begun after this count shows every process
// counted, unless it ended.
std::optional<std::uint64_t> processesStarted();

} // namespace OrletCore::platform
