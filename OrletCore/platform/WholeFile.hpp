#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace OrletCore::platform {

// Writes `bytes` as the whole contents of the regular file at `path`, a link to one followed, or,
// where nothing is there, of a file of its own made with `newFileMode` (the creation mask aside),
// never one at the end of a link. Anything but a regular file at the path (a FIFO, a device, a
// socket, a folder, a link that leads nowhere) is left as it is and not even opened: EINVAL. No
// open blocks or makes the file the process's terminal.
//
// An earlier file is written in place, so it stays the file it was: its links and other names
// still reach it, its owner, mode and other attributes stay, the folder need not be writable, and
// nothing is made beside it. None of its bytes changes until the room for all the new ones is
// taken; where that room is not there (a full disk, a used-up quota), or anything else fails before
// then, the earlier file is left as it was, length and contents, and a file made for the call is
// removed again. Only a failure while the old bytes are written over (an error of the device, or a
// file system that copies every block it writes over and so needs fresh room even for those) can
// still leave it partly written; the error says so all the same.
std::error_code writeWholeFile(const std::string& path, std::string_view bytes, std::uint32_t newFileMode);

// Why `writeWholeFile` left the file at `path` unwritten, for a line of its own: the path, on one
// line, and the reason.
std::string whyNotWritten(const std::string& path, std::error_code failed);

} // namespace OrletCore::platform
