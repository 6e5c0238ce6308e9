#pragma once

#include "OrletCore/finders/BrokenShortcutFinder.hpp"

#include <string>
#include <vector>

// The user's launch agents whose program is missing.
namespace OrletCore::LaunchAgentHints {

// One hint for each property list in home + "/Library/LaunchAgents" whose "Program" (or else the
// first of its "ProgramArguments") does not exist, in the listing's order. Unreadable or
// malformed agents are skipped; an unreadable folder gives no hints.
std::vector<BrokenShortcutFinder::LoginHint> missingPrograms(const std::string& home);

} // namespace OrletCore::LaunchAgentHints
