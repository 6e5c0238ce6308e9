#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/Result.hpp"

namespace OrletCore::platform {

// Opens a file of somebody else's for reading without marking it as read: with O_NOATIME, so its
// access time, which the program itself reads as "last opened", stays as it was. The kernel grants
// O_NOATIME only to the file's owner or a holder of CAP_FOWNER; where it refuses, the file is
// opened again without it. `path` is relative to the open folder `dirFd` (or AT_FDCWD) and
// `flags` are openat's, O_RDONLY among them.
Result<FileDescriptor> openForReading(int dirFd, const char* path, int flags);

} // namespace OrletCore::platform
