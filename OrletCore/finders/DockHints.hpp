#pragma once

#include <string>
#include <vector>

// The applications kept in the Dock, read from the Dock's preferences in the user's Library.
namespace OrletCore::DockHints {

// The path of each "persistent-apps" entry's file URL, or its label when it has no URL, in Dock
// order. Empty when the preferences are missing, unreadable or not of the expected shape.
std::vector<std::string> persistentAppPaths();

} // namespace OrletCore::DockHints
