#pragma once

#include "OrletCore/safety/ProcessUse.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"

#include <functional>
#include <string>
#include <vector>

namespace OrletCore {
class LeftoverMatcher;
class SafetyPolicy;
} // namespace OrletCore

// The read-only report of what uninstalling each installed application would move. It reads the
// applications, the Library folders and the process table, and moves, writes and journals nothing.
namespace VeltraneOrlet::LeftoversDryRun {

using RunningLookup = std::function<std::vector<OrletCore::ProcessUse>(const std::string& bundle)>;

// The report for the given applications, each planned against all the others with nothing
// measured. Texts from the disk are written as single lines of valid UTF-8.
std::string text(const std::vector<OrletCore::InstalledApp>& apps, const OrletCore::LeftoverMatcher& matcher,
                 const OrletCore::SafetyPolicy& policy, const RunningLookup& running);

// The report for the current user: the applications of "/Applications" and of the home folder's
// "Applications", the home folder's and the system's Library, the live process table.
std::string live();

} // namespace VeltraneOrlet::LeftoversDryRun
