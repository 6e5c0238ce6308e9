#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace OrletCore::platform {

// Writes `bytes` as the whole contents of the regular file at `path`, a link to one followed: the
// file is emptied and written in place, and where nothing is there a file of its own is made with
// `newFileMode` (the creation mask aside), never one at the end of a link. Anything but a regular
// file at the path (a FIFO, a device, a socket, a folder, a link that leads nowhere) is left as it
// is and not even opened: EINVAL. No open blocks or makes the file the process's terminal.
std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode);

} // namespace OrletCore::platform
