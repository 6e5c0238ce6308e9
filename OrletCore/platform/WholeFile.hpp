#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace OrletCore::platform {

// Writes `bytes` as the whole contents of the regular file at `path`, links followed: a file there
// is emptied and written in place, and where nothing is there a file is made with `newFileMode`
// (the creation mask aside). The open never blocks and never makes the file the process's
// terminal. Anything but a regular file at the path (a FIFO, a device, a socket, a folder) is left
// as it is, unopened or closed unwritten: EINVAL.
std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode);

} // namespace OrletCore::platform
