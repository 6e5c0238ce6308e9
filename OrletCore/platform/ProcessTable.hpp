#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the kernel shows its process table: a folder per process, named by its identifier.
namespace OrletCore::platform {

inline constexpr const char* processTableRoot = "/proc";

// The table's entry `name` for the process that reads it, this one ("stat", "status", "exe",
// "mountinfo").
std::string ownEntryPath(std::string_view name);

// The table's entry for this process's own descriptor `fd`: a path that reaches what the
// descriptor stands for (to open again, to link, or to go on into the folder it holds) in this
// process alone, while the descriptor is open.
std::string ownDescriptorPath(int fd);

// How many processes and threads the kernel has started since it booted ("processes" of the
// table's "stat"); nothing when that cannot be read. The kernel counts a process as it enters the
// table, in the same step, so a listing of the table begun after this count shows every process
// counted, unless it ended.
std::optional<std::uint64_t> processesStarted();

} // namespace OrletCore::platform
