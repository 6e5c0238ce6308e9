#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <string>

namespace OrletCore::platform {

// Whether two threads, by their identifiers as the caller's own calls number them, use one
// descriptor table (a thread may have one of its own: made without sharing its creator's, or
// unshared since). An error when either has ended (no_such_process), when the caller may not look
// (operation_not_permitted), or when the kernel cannot tell (function_not_supported).
Result<bool> shareDescriptorTable(std::int32_t thread, std::int32_t other);

// Whether two threads, numbered so, share one file-system context: the working folder, the root
// and the file creation mask (a thread may have one of its own, unshared since). Errors as for
// `shareDescriptorTable`.
Result<bool> shareFileSystemContext(std::int32_t thread, std::int32_t other);

// Whether the kernel can tell whether two threads share a descriptor table (kcmp); asked once.
bool kernelComparesThreads();

// Whether a system call, by its number as the process table shows the call a thread is in, takes
// its descriptor before it may wait: an open (of a FIFO, or on a file system that keeps it
// waiting) or an accept has the descriptor it will return counted among the process's open ones,
// but holding no file, until it returns.
bool takesDescriptorBeforeWaiting(std::int64_t call);

// Whether the process table mounted at `procRoot` numbers processes and threads as the caller's
// own calls do: it is a table of the caller's own process-identifier space.
bool numbersProcessesAsCaller(const std::string& procRoot);

} // namespace OrletCore::platform
