#pragma once

#include <string>

namespace OrletCore::platform {

// The user's home folder: $HOME when it is set to an absolute path, else the password database's
// entry for this user, else "/".
std::string homeFolder();

// The base of the user's data files: $XDG_DATA_HOME when it is an absolute path, else
// home + "/.local/share".
std::string dataHome(const std::string& home);

} // namespace OrletCore::platform
