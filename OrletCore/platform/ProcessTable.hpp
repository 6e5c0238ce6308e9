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

// Whether this process runs in the system's initial PID namespace, where the table shows every
// process. In a sandbox of its own (a container, a sandboxed desktop application, `unshare -p`)
// the processes outside it are not in the table it mounted, or not under the numbers its own
// calls use. Told by the namespace's number, which the kernel fixes for the initial one, or,
// where that cannot be read, by the process's identifiers in the table ("NSpid:" of its "status"
// lists one for each namespace from the table's down to its own). Where neither can be read,
// taken to be the initial one.
bool inInitialPidNamespace();

} // namespace OrletCore::platform
