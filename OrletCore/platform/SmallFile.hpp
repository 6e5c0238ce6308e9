#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace OrletCore::platform {

// Reads a small regular file whole. Only what is a regular file within the limit when first
// looked at is opened, and the open never blocks (a FIFO or device at the path, or at the end of a
// link, gives nothing at once); a symbolic link in the last component is not followed when
// `followLink` is false.
// Nothing when the file is missing, not a regular file, unreadable or larger than `maxBytes`.
// Reading it leaves its access time as it was where the kernel allows (see `openForReading`).
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes, bool followLink = true);

} // namespace OrletCore::platform
