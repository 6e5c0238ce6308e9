#pragma once

#include <cstdint>
#include <string_view>

namespace OrletCore::platform {

// The process's peak resident memory in bytes (VmHWM of /proc/self/status); 0 when it cannot be read.
std::uint64_t peakResidentBytes();
// The process's resident memory now (VmRSS); 0 when it cannot be read.
std::uint64_t residentBytes();

// The VmHWM figure of a status text, in bytes; 0 when the text holds none.
std::uint64_t peakResidentBytesIn(std::string_view statusText);

} // namespace OrletCore::platform
