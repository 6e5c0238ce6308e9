#pragma once

// Where the kernel shows its process table: a folder per process, named by its identifier.
namespace OrletCore::platform {

inline constexpr const char* processTableRoot = "/proc";

} // namespace OrletCore::platform
