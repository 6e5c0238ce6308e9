#pragma once

#include "OrletCore/platform/Result.hpp"

#include <string>
#include <vector>

namespace OrletCore::platform {

// The names in a folder as raw bytes, hidden ones included and "." and ".." left out, in the
// order the file system lists them. A symbolic link at the path is followed, as a listing of a
// folder by its name does. Fails when the folder cannot be opened or read to its end.
Result<std::vector<std::string>> folderEntryNames(const std::string& path);

} // namespace OrletCore::platform
