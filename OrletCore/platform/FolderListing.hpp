#pragma once

#include <optional>
#include <string>
#include <vector>

namespace OrletCore::platform {

// The names in a folder as raw bytes, hidden ones included and "." and ".." left out, in the
// order the file system lists them. A symbolic link at the path is followed, as a listing of a
// folder by its name does. Nothing when the folder cannot be opened or read to its end.
std::optional<std::vector<std::string>> folderEntryNames(const std::string& path);

} // namespace OrletCore::platform
