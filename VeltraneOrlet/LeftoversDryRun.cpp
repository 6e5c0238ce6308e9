/*
 * Builds a plain-text listing of the uninstall plan of each application it is given. live()
 * gathers the real inputs and hands them to text(), which plans one application at a time and
 * appends its section to a single string. A section holds a heading, the app groups if there are
 * some, the plan's items with their tags, and then the system leftovers. Nothing is kept between
 * calls, and printing is left to the caller.
 */
#include "VeltraneOrlet/LeftoversDryRun.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"
#include "OrletCore/uninstall/AppInventory.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <algorithm>

namespace VeltraneOrlet::LeftoversDryRun {
namespace {
using namespace OrletCore;

void line(std::string& out, std::string_view text)
{
    out += text;
    out += '\n';
}

} // namespace

std::string text(const std::vector<InstalledApp>& apps, const LeftoverMatcher& matcher, const SafetyPolicy& policy,
                 const RunningLookup& running)
{
    // A file name may contain a line break, which would otherwise start a false line in the
    // report.
    const auto shown = [](std::string_view outside) { return Text::singleLine(outside); };
    std::string out;
    line(out, "# Leftovers dry run (read-only) \u2014 " + std::to_string(apps.size()) +
                  " apps. [ok] = selectable; otherwise the gate's or the plan's reason.");

    // The report prints no sizes, so measuring answers 0 without walking a folder. The process
    // lookup is passed on from the caller, so a substitute can stand in for the live process
    // table.
    const UninstallPlan::Operations operations{
        .measure = [](const std::string&) { return std::uint64_t{0}; },
        .running = running,
    };
    for (const InstalledApp& app : apps) {
        // Applications are told apart by path, not by bundle id, so two copies of one application
        // in different folders count as others to each other. For three applications this gives
        // three plans, each made against two others.
        std::vector<InstalledApp> others;
        others.reserve(apps.size());
        for (const InstalledApp& other : apps)
            if (other.path != app.path) others.push_back(other);
        const UninstallPlan plan = UninstallPlan::make(app, others, matcher, policy, operations);

        line(out, "");
        line(out, "## " + shown(app.name) + "  [" + std::string(InstalledApp::rawName(app.status)) + "]  " +
                      (app.bundleID ? shown(*app.bundleID) : std::string("no bundle id")));
        if (!app.appGroups.empty()) {
            std::string groups;
            // The separator depends on what is already collected: the first group is added bare
            // and the second after a comma, as in "a, b".
            for (const auto& group : app.appGroups) groups += (groups.empty() ? "" : ", ") + shown(group);
            line(out, "   app groups: " + groups);
        }
        for (const DeletionItem& item : plan.items) {
            // A blocked reason wins over preselection, so an item that carries both shows only the
            // reason.
            const std::string tag = item.blockedReason ? "[" + shown(*item.blockedReason) + "]"
                                    : item.preselected ? "[ok, pre-selected]"
                                                       : "[ok]";
            line(out, "   " + tag + " " + shown(item.url) + (item.note ? "  \u2014 " + shown(*item.note) : ""));
        }
        for (const Leftover& leftover : plan.systemLeftovers) line(out, "   [needs admin, shown only] " + shown(leftover.path));
        // The note counts leftovers only: the plan of a bundle gone since the listing may hold
        // leftovers and no bundle.
        const bool listed = !plan.systemLeftovers.empty() ||
                            std::any_of(plan.items.begin(), plan.items.end(),
                                        [](const DeletionItem& item) { return item.root == AllowedRoot::leftover; });
        // A plan that holds just the application's bundle gets this line too, below the bundle's
        // own.
        if (!listed) line(out, "   (no leftovers found)");
    }
    return out;
}

std::string live()
{
    const std::string home = platform::homeFolder();
    const auto apps = AppInventory::scan({"/Applications", PathComponents::appending(home, "Applications")});
    const SafetyPolicy policy({.home = home}); // as the window's model builds it
    // A home folder that cannot be resolved is used as given, so the report is still made.
    const LeftoverMatcher matcher(PathCanonicalizer::shared().canonical(home).value_or(home), "/Library");
    return text(apps, matcher, policy, [](const std::string& bundle) { return UninstallPlan::processesRunning(bundle); });
}

} // namespace VeltraneOrlet::LeftoversDryRun
