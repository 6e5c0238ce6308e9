#pragma once

#include "OrletCore/platform/ProcessTable.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace OrletCore::platform {

inline constexpr const char* volumesByUuidPath = "/dev/disk/by-uuid";

// The UUIDs of the volumes mounted now: the names in `byUuidFolder` (each a link to a block
// device) whose device number is the device of a mount in `mountInfo`. Empty when either is
// missing or unreadable; an entry that cannot be followed is left out.
std::set<std::string> mountedVolumeUuids(const std::string& mountInfo = ownEntryPath("mountinfo"),
                                         const std::string& byUuidFolder = volumesByUuidPath);

// A field of a mountinfo line, or an option among its comma-separated ones, as it reads with the
// kernel's escapes decoded: a space, tab, line feed, backslash, and in options also a comma or
// equals sign, stand there as a backslash and three octal digits.
std::string unescapedMountField(std::string_view field);

// The device numbers ("major:minor", the third field) of the mounts that a mountinfo text lists.
// Lines that do not have that field are skipped.
std::set<std::string> mountedDeviceNumbers(std::string_view mountInfoText);

// The folder that an overlay mount of the device `device` writes to (its "upperdir"), as a
// mountinfo text gives it, its octal escapes decoded; nothing when no overlay mount has that device
// or it has no such folder (a read-only overlay).
std::optional<std::string> overlayUpperFolder(std::string_view mountInfoText, std::uint64_t device);

// The same for the mounts of this process.
std::optional<std::string> overlayUpperFolder(std::uint64_t device);

} // namespace OrletCore::platform
