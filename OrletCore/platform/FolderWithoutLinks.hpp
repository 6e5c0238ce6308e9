#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/Result.hpp"

#include <string>

namespace OrletCore::platform {

// What an opened folder is good for.
enum class FolderAccess {
    locating, // O_PATH: a place to open, create or rename items from
    listing,  // read-only: its entries can be listed as well
};

// The folder at an absolute path, opened without following a symbolic link anywhere on the way
// (a link fails with ELOOP). Uses openat2 where the kernel has it and otherwise, or for a path
// longer than the kernel takes in one piece, opens one component at a time.
Result<FileDescriptor> openFolderWithoutLinks(const std::string& path, FolderAccess access = FolderAccess::locating);
Result<FileDescriptor> openFolderComponentByComponent(const std::string& path,
                                                      FolderAccess access = FolderAccess::locating);

// The folder at `relative` inside the open folder `base`, without following a symbolic link on
// the way from `base` (a link fails with ELOOP); `base` itself is taken as it was opened. An
// absolute `relative`, or one that holds "..", is refused.
Result<FileDescriptor> openFolderBelow(int base, const std::string& relative,
                                       FolderAccess access = FolderAccess::locating);

} // namespace OrletCore::platform
