#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace OrletCore::platform {

// When this process started, as a calendar time: its start in clock ticks after boot (the 22nd
// field of /proc/self/stat) added to the boot time. Nothing when either cannot be read.
std::optional<std::chrono::system_clock::time_point> processStartTime();

// The start field of a /proc/PID/stat text, in clock ticks after boot; nothing when the text has
// none. The command name in parentheses may hold blanks and parentheses of its own.
std::optional<std::uint64_t> startTicksIn(std::string_view statText);

} // namespace OrletCore::platform
