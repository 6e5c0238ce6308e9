#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessUse.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/Leftover.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

class LeftoverMatcher;
class SafetyPolicy;

// What uninstalling one application would move to the Trash: its bundle and its leftovers in the
// user's Library as ready deletion items, the leftovers in the system Library (shown, never
// moved) and the processes that run from the bundle. A snapshot: its stamps are compared again
// when a trash session runs.
struct UninstallPlan {
    // What planning asks of the system.
    struct Operations {
        // The size of a path in bytes.
        std::function<std::uint64_t(const std::string& path)> measure;
        // The processes running from the bundle at a path.
        std::function<std::vector<ProcessUse>(const std::string& bundle)> running;

        // The size on disk by the scanner's rules with 2 workers, and `processesRunning`.
        static Operations live();
    };

    static constexpr std::string_view systemAppReason = "System app";
    static constexpr std::string_view unsupportedReason = "Remove it in the file manager";
    static constexpr std::string_view needsAdminReason = "Needs admin: remove it in the file manager";
    static constexpr std::string_view notRemovableReason = "Remove the app in the file manager first";
    static constexpr std::string_view launchAgentNote = "Stops at next login";
    static constexpr std::string_view appGroupNote = "App group: other apps from this developer may use it";
    // "Quit " + the application's name + " first".
    static std::string quitReason(std::string_view appName);

    InstalledApp app;
    std::vector<DeletionItem> items;       // the bundle first, when it exists, then the user's leftovers by path
    std::vector<Leftover> systemLeftovers; // by path
    std::vector<ProcessUse> runningProcesses;

    // Plans `app` against the other installed applications. A leftover can be moved only when the
    // bundle itself can be and nothing runs from it; the bundle's own status outranks everything
    // for the bundle. Never fails: what vanished is left out and refusals become blocked reasons.
    // Only what the safety policy lets through is measured; a refused item's size is 0.
    static UninstallPlan make(const InstalledApp& app, const std::vector<InstalledApp>& others,
                              const LeftoverMatcher& matcher, const SafetyPolicy& policy,
                              const Operations& operations = Operations::live());

    // The processes whose executable is the bundle at `path` or lies inside it, compared in the
    // real visible form and as given; in the process table's order. A process whose name cannot
    // be read is named "pid " and its identifier.
    static std::vector<ProcessUse> processesRunning(const std::string& path,
                                                    const ProcessReader& reader = ProcessReader::live(),
                                                    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared());
};

} // namespace OrletCore
