/*
 * Builds the list of deletion items for one application and gives each item that must not be moved
 * its reason. Planning first collects the leftovers and the running processes, then handles the
 * bundle, then the leftovers. Each path is stamped, checked against the policy and only then
 * turned into an item, because the answer of the policy decides whether it is measured. The
 * reasons have a fixed rank, so an item shows one even when several apply.
 */
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/safety/ProcessTableScan.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"

namespace OrletCore {
namespace {

using Status = InstalledApp::Status;

// The policy's refusal, or why the journal could not record the path.
std::optional<std::string> refusal(const SafetyPolicy& policy, const std::string& path, AllowedRoot root,
                                   const FileStamp& stamp)
{
    // The policy is asked first, so its reason wins when the path could not be recorded either.
    // Nothing comes back only when both accept the path.
    const SafetyDecision decision = policy.check(path, root, stamp);
    if (const std::string* reason = decision.refusal()) return *reason;
    return DeletionItem::unrecordableReason(path);
}

// The item's size is measured only when the policy lets the item through: a refused item can
// lie anywhere (a Library folder behind a link, a bundle that is a link), and walking it would
// measure what is not the application's, however large.
DeletionItem itemFor(const std::string& path, std::string title, std::string detail, AllowedRoot root,
                     const FileStamp& stamp, const std::optional<std::string>& refused,
                     const UninstallPlan::Operations& operations)
{
    // The refusal only decides about measuring here; the caller still has to set the blocked
    // reason on the item it gets.
    DeletionItem item;
    item.id = DeletionItem::identifier(DeletionModule::uninstall, path);
    item.module = DeletionModule::uninstall;
    item.title = std::move(title);
    item.detail = std::move(detail);
    item.url = path;
    item.root = root;
    item.scanStamp = stamp;
    item.estimatedBytes = refused ? 0 : operations.measure(path);
    return item;
}

} // namespace

UninstallPlan::Operations UninstallPlan::Operations::live()
{
    // The lambdas fill in what the one-argument function types leave out: the 2 workers, and the
    // default process reader and canonicalizer.
    return {
        .measure = [](const std::string& path) { return TreeScanner::measure(path, 2).bytes; },
        .running = [](const std::string& bundle) { return processesRunning(bundle); },
    };
}

std::string UninstallPlan::quitReason(std::string_view appName)
{
    std::string reason = "Quit ";
    reason += appName;
    reason += " first";
    return reason;
}

std::vector<ProcessUse> UninstallPlan::processesRunning(const std::string& path, const ProcessReader& reader,
                                                        const PathCanonicalizer& canonicalizer)
{
    // A bundle that cannot be resolved is compared by the path as given.
    const auto resolved = platform::realpath(path);
    const std::string real = resolved ? canonicalizer.visiblePath(*resolved) : path;

    std::vector<ProcessUse> processes;
    for (const std::int32_t pid : reader.allPIDs()) {
        const auto executable = reader.executablePath(pid);
        // A process whose executable path cannot be read is left out and so does not block the
        // plan.
        if (!executable) continue;
        const std::string visible = canonicalizer.visiblePath(*executable);
        // Either match is enough: the visible form finds a process when the bundle was given
        // through a link, the plain form when both sides use the same spelling.
        if (!RealPath::isInside(visible, real) && !RealPath::isInside(*executable, path)) continue;
        processes.push_back(ProcessTableScan::useOf(reader, pid));
    }
    return processes;
}

UninstallPlan UninstallPlan::make(const InstalledApp& app, const std::vector<InstalledApp>& others,
                                  const LeftoverMatcher& matcher, const SafetyPolicy& policy,
                                  const Operations& operations)
{
    ORLET_CHECK(operations.measure && operations.running, "planning needs every operation");
    const Status status = app.status;
    UninstallPlan plan;
    plan.app = app;

    // A system application gets no leftovers at all, not even the ones that would only be shown.
    const std::vector<Leftover> leftovers = status == Status::system ? std::vector<Leftover>{}
                                                                     : matcher.leftovers(app, others);
    const std::optional<std::string> notRemovable =
        status != Status::removable ? std::optional<std::string>(notRemovableReason) : std::nullopt;
    plan.runningProcesses = operations.running(app.path);
    const std::optional<std::string> quit =
        plan.runningProcesses.empty() ? std::nullopt : std::optional<std::string>(quitReason(app.name));

    // The bundle, while it can be examined.
    if (const auto stamp = FileStamp::of(app.path)) {
        // The policy is asked whatever the status is, since the answer also decides whether the
        // bundle is measured. The refusal may be moved into the item only after itemFor has read
        // it.
        std::optional<std::string> refused = refusal(policy, app.path, AllowedRoot::applicationBundle, *stamp);
        DeletionItem item =
            itemFor(app.path, app.name, app.path, AllowedRoot::applicationBundle, *stamp, refused, operations);
        item.preselected = status == Status::removable;
        // The status outranks the policy's refusal, and the refusal outranks the request to quit.
        // A bundle that needs an administrator shows that reason even while it is running.
        switch (status) {
        case Status::system: item.blockedReason = std::string(systemAppReason); break;
        case Status::unsupported: item.blockedReason = std::string(unsupportedReason); break;
        case Status::needsAdmin: item.blockedReason = std::string(needsAdminReason); break;
        case Status::removable:
            if (refused) {
                item.blockedReason = std::move(refused);
            } else if (quit) {
                item.blockedReason = quit;
                item.preselected = false;
            }
            break;
        }
        plan.items.push_back(std::move(item));
    }

    for (const auto& leftover : leftovers) {
        // System leftovers are passed on as they were found, without a stamp, a policy check or a
        // size.
        if (leftover.needsAdmin) {
            plan.systemLeftovers.push_back(leftover);
            continue;
        }
        const auto stamp = FileStamp::of(leftover.path);
        if (!stamp) continue;
        const std::string name(PathComponents::lastComponent(leftover.path));
        std::optional<std::string> refused = refusal(policy, leftover.path, AllowedRoot::leftover, *stamp);
        DeletionItem item =
            itemFor(leftover.path, name, leftover.folder, AllowedRoot::leftover, *stamp, refused, operations);
        if (leftover.isLaunchAgent) item.note = std::string(launchAgentNote);
        // A container named "group.org.example.app" holds the identifier "org.example.app" and
        // gets no note, while "group.org.example.shared" does. This cannot replace the launch
        // agent note, as the two come from different folders.
        if (leftover.folder == LeftoverMatcher::groupContainers && app.bundleID &&
            name.find(*app.bundleID) == std::string::npos)
            item.note = std::string(appGroupNote);
        // For a running application that needs an administrator, a leftover the policy accepts
        // asks to remove the application first, not to quit it.
        item.blockedReason = refused ? std::move(refused) : notRemovable ? notRemovable : quit;
        plan.items.push_back(std::move(item));
    }
    return plan;
}

} // namespace OrletCore
