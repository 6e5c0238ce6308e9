/*
 * Lists shortcuts whose target is gone, or cannot be confirmed, as rows for deletion. Aliases and
 * symbolic links come from the scanned tree and share one eligibility vector indexed by node; Dock
 * apps and login programs come as plain paths and are checked component by component on disk. Rows
 * of the last three kinds carry a blocked reason, which makes the trasher skip them, so only an
 * alias row can be free to move. No row is preselected.
 */
#include "OrletCore/finders/BrokenShortcutFinder.hpp"

#include "OrletCore/finders/DockHints.hpp"
#include "OrletCore/finders/LaunchAgentHints.hpp"
#include "OrletCore/finders/TidyScope.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/MountedVolumes.hpp"
#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <unordered_set>

namespace OrletCore {
namespace {

// Relative on purpose: it is joined both to the root and to the home folder.
constexpr std::string_view sollenBundle = "Applications/Veltrane Sollen.app";

// The path components of an absolute or relative path, empty ones left out.
std::vector<std::string_view> components(std::string_view path)
{
    // The views point into the caller's text, which must outlive them. "/a//b/" gives "a" and "b".
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        // The last part has no slash after it. Without this exit `npos + 1` would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

BrokenShortcutFinder::LStat BrokenShortcutFinder::LStat::read(const std::string& path)
{
    // False asks about the entry itself rather than what it points to, so a dangling link still
    // exists here and is reported as a symlink.
    const platform::Result<platform::PathType> type = platform::pathStatus(path, false);
    return {.exists = type.hasValue(), .isSymlink = type && *type == platform::PathType::symlink};
}

BrokenShortcutFinder::AliasResolution::Operations BrokenShortcutFinder::AliasResolution::Operations::live()
{
    // The live bookmark step yields no target, so with these operations `fromBookmark` answers
    // `cannotTell` and the alias ends up as a blocked row.
    return {
        .resolveBookmark = [](const std::string&) { return std::optional<Target>(); },
        .exists = [](const std::string& path) { return platform::pathExists(path); },
        .mountedVolumeUUIDs = [] { return AliasResolution::mountedVolumeUUIDs(); },
    };
}

BrokenShortcutFinder::AliasResolution BrokenShortcutFinder::AliasResolution::fromBookmark(const std::string& path,
                                                                                        const Operations& operations)
{
    const std::optional<Target> target = operations.resolveBookmark(path);
    // No target means nothing is known about the original, which is different from knowing that it
    // is gone.
    if (!target) return {.kind = AliasKind::cannotTell()};
    if (operations.exists(target->path)) {
        // An original in the Trash still exists, so it has to be told apart from a working one by
        // its path. The slashes on both sides demand a whole folder name: "/Users/a/.Trash/x"
        // matches, "/Users/a/MyTrash/x" does not. An empty kind means the alias works, and
        // `aliasRows` drops it.
        const bool inTrash = target->path.find("/.Trash/") != std::string::npos ||
                             target->path.find("/Trash/") != std::string::npos;
        return {.kind = inTrash ? std::optional(AliasKind::originalInTrash()) : std::nullopt, .lastPath = target->path};
    }
    AliasResolution resolution{.lastPath = target->pathValue};
    // The original is not at its path. Without a volume identifier there is no telling a deleted
    // file from a disk that is not connected.
    if (!target->volumeUuid || target->volumeUuid->empty()) {
        resolution.kind = AliasKind::cannotTell();
    } else if (operations.mountedVolumeUUIDs().contains(*target->volumeUuid)) {
        // The volume is mounted and the path is still missing: only this combination counts as
        // broken.
        resolution.kind = AliasKind::broken();
    } else {
        std::string name = resolution.lastPath ? volumeName(*resolution.lastPath) : std::string();
        // The name completes the sentence `aliasRows` builds, so a path without a volume folder
        // gets a general wording instead of an empty end.
        resolution.kind = AliasKind::volumeDisconnected(name.empty() ? "that disk" : std::move(name));
    }
    return resolution;
}

std::set<std::string> BrokenShortcutFinder::AliasResolution::mountedVolumeUUIDs()
{
    return platform::mountedVolumeUuids();
}

std::string BrokenShortcutFinder::AliasResolution::volumeName(const std::string& path)
{
    const std::vector<std::string_view> parts = components(path);
    const auto volumes = std::find(parts.begin(), parts.end(), "Volumes");
    // "/Volumes/Backup/a.txt" gives "Backup"; a path without "Volumes", or with nothing after it,
    // gives an empty name.
    if (volumes == parts.end() || volumes + 1 == parts.end()) return {};
    return std::string(volumes[1]);
}

bool BrokenShortcutFinder::sollenIsInstalled()
{
    return platform::pathExists("/" + std::string(sollenBundle)) ||
           platform::pathExists(PathComponents::appending(platform::homeFolder(), sollenBundle));
}

BrokenShortcutFinder::Operations BrokenShortcutFinder::Operations::live()
{
    // Not every disk access goes through these: `symlinkRows` reads link status directly and
    // `systemRow` takes its stamp directly, so replacing an operation does not change them.
    return {
        .resolveAlias = [](const std::string& path) { return AliasResolution::fromBookmark(path); },
        .mountedVolumeUUIDs = [] { return AliasResolution::mountedVolumeUUIDs(); },
        .dockAppPaths = [] { return DockHints::persistentAppPaths(); },
        .loginItemPaths = [](const std::string& home) { return LaunchAgentHints::missingPrograms(home); },
        .lstat = [](const std::string& path) { return LStat::read(path); },
        .iCloudDesktopDocuments = [](const std::string& home) { return TidyScope::iCloudDesktopDocumentsOn(home); },
        .sollenInstalled = [] { return sollenIsInstalled(); },
    };
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::run(const FileTree& tree, const std::string& home,
                                                                 const SafetyPolicy& policy) const
{
    // The eligibility test and the path checks below all compare against this one spelling of
    // home; the given one serves when it cannot be resolved.
    const std::string realHome = PathCanonicalizer::shared().canonical(home).value_or(home);
    const std::vector<bool> eligible =
        TidyScope::eligible(tree, realHome, operations.iCloudDesktopDocuments(realHome));
    std::vector<Row> rows = aliasRows(tree, eligible, policy);
    const auto append = [&rows](std::vector<Row> more) {
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    append(symlinkRows(tree, eligible));
    append(dockRows(realHome));
    append(loginRows(realHome));
    return rows;
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::aliasRows(const FileTree& tree, const std::vector<bool>& eligible,
                                                                       const SafetyPolicy& policy) const
{
    // The tree keeps its aliases as a set; they are visited in node order so a run is repeatable.
    std::vector<std::int64_t> aliases(tree.aliasNodes().begin(), tree.aliasNodes().end());
    std::sort(aliases.begin(), aliases.end());
    std::vector<Row> rows;
    for (const std::int64_t i : aliases) {
        // The order matters: the range test must come before the index into `eligible`. Node 0,
        // the root of the tree, is never a shortcut row.
        if (i == 0 || i >= tree.count() || !eligible[static_cast<std::size_t>(i)] || !tree.isAttached(i)) continue;
        const std::string path = PathCanonicalizer::shared().visiblePath(tree.walkedPathBytes(i));
        // Windows shortcuts are left out before anything is resolved, in any letter case:
        // "Setup.LNK" goes too.
        if (Text::lowercase(tree.name(i)).ends_with(".lnk")) continue;
        const AliasResolution resolution = operations.resolveAlias(path);
        if (!resolution.kind) continue;

        std::optional<std::string> reason, note;
        switch (resolution.kind->which) {
        // Neither reason nor note, so a broken alias is not blocked here. An original in the Trash
        // only adds a note, while the other two cases block the item.
        case AliasKind::Case::broken: break;
        case AliasKind::Case::originalInTrash: note = originalInTrashNote; break;
        case AliasKind::Case::cannotTell: reason = cannotTellReason; break;
        case AliasKind::Case::volumeDisconnected:
            reason = std::string(disconnectedReason) + resolution.kind->volumeName;
            break;
        }
        std::optional<DeletionItem> item = DeletionItem::fromTree(tree, i, DeletionModule::brokenShortcuts, policy);
        if (!item) continue;
        if (resolution.lastPath) item->detail += " \u2192 " + *resolution.lastPath;
        // Assigned only when set, so a reason that `fromTree` already gave is not cleared.
        if (reason) item->blockedReason = std::move(reason);
        if (note) item->note = std::move(note);
        item->preselected = false;
        rows.push_back({.item = std::move(*item), .lastPath = resolution.lastPath, .modified = tree.modified(i)});
    }
    return rows;
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::symlinkRows(const FileTree& tree,
                                                                         const std::vector<bool>& eligible) const
{
    std::vector<Row> rows;
    const auto& flags = tree.nodeFlags();
    for (std::int64_t i = 1; i < tree.count(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (!eligible[u] || !NodeFlags(flags[u]).contains(NodeFlags::symlink) || !tree.isAttached(i)) continue;
        // The raw name bytes reach the disk, so a name that is not UTF-8 names its own link; only
        // the line shown is decoded.
        const std::string path = PathCanonicalizer::shared().visiblePath(tree.walkedPathBytes(i));
        // Dangling: the link is there and its target is missing. A target that merely cannot be
        // examined (no permission, an I/O error) is not taken for gone.
        if (!platform::pathStatus(path, false)) continue;
        // The first status call looked at the link itself; this one follows it. Success means a
        // working link, and only a "missing" error lets the row through.
        const platform::Result<platform::PathType> target = platform::pathStatus(path, true);
        if (target || !platform::isMissing(target.error())) continue;
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        // The link can vanish between the status calls and the stamp; it is then no longer worth a
        // row.
        if (!stamp) continue;
        DeletionItem item{
            .id = DeletionItem::identifier(DeletionModule::brokenShortcuts, path),
            .module = DeletionModule::brokenShortcuts,
            .title = tree.name(i),
            .detail = Text::decodeLossy(path),
            .url = path,
            .root = AllowedRoot::homeItem,
            .scanStamp = *stamp,
            .estimatedBytes = tree.allocated(i),
            .keep = std::nullopt,
            .blockedReason = std::string(removeLinkReason),
            .note = std::nullopt,
            .preselected = false,
        };
        // Where it points, as the link itself says (a relative target stays relative).
        platform::Result<std::string> pointsTo = platform::readLink(path);
        // A link that cannot be read keeps its row, just without a last path.
        std::optional<std::string> lastPath;
        if (pointsTo) lastPath = std::move(*pointsTo);
        rows.push_back({.item = std::move(item), .lastPath = std::move(lastPath), .modified = tree.modified(i)});
    }
    return rows;
}

BrokenShortcutFinder::PathOutcome BrokenShortcutFinder::checkPath(const std::string& path, const std::string& home) const
{
    // These are turned away before any status call, so a path on another volume or a URL is never
    // looked up.
    if (path.starts_with("/Volumes/") || path.starts_with("/Network/") || path.find("://") != std::string::npos)
        return PathOutcome::otherDisk;
    // Only home and "/Applications" are examined. "/opt/tool" also ends as `otherDisk`, without a
    // look at the disk.
    if (!RealPath::isInside(path, home) && !RealPath::isInside(path, "/Applications")) return PathOutcome::otherDisk;
    std::string partial;
    // Each prefix is examined in turn: "/Applications/A.app" asks for "/Applications", then for
    // the whole. The first link ends the walk, since what lies beyond it may be somewhere else,
    // and the first missing folder settles the answer.
    for (const std::string_view part : components(path)) {
        partial += '/';
        partial += part;
        const LStat status = operations.lstat(partial);
        if (status.isSymlink) return PathOutcome::linkOnTheWay;
        if (!status.exists) return PathOutcome::missing;
    }
    // The prefixes were rebuilt without doubled or trailing slashes; the path is asked for once
    // more exactly as given.
    const LStat status = operations.lstat(path);
    if (status.isSymlink) return PathOutcome::linkOnTheWay;
    return status.exists ? PathOutcome::present : PathOutcome::missing;
}

std::optional<BrokenShortcutFinder::Row> BrokenShortcutFinder::systemRow(const std::string& path, const std::string& home,
                                                                        std::string_view missingReason) const
{
    std::string_view reason;
    // A present program needs no row. The caller's sentence is used only when the path is really
    // missing; the other two outcomes say why it was not checked.
    switch (checkPath(path, home)) {
    case PathOutcome::present: return std::nullopt;
    case PathOutcome::otherDisk: reason = otherDiskReason; break;
    case PathOutcome::linkOnTheWay: reason = notCheckedReason; break;
    case PathOutcome::missing: reason = missingReason; break;
    }
    // A missing path has no stamp, so the item carries an empty one. The blocked reason set here
    // makes the trasher skip the item before it would compare that stamp.
    DeletionItem item{
        .id = DeletionItem::identifier(DeletionModule::brokenShortcuts, path),
        .module = DeletionModule::brokenShortcuts,
        .title = std::string(PathComponents::lastComponent(path)),
        .detail = path,
        .url = path,
        .root = AllowedRoot::homeItem,
        .scanStamp = FileStamp::of(path).value_or(FileStamp{}),
        .estimatedBytes = 0,
        .keep = std::nullopt,
        .blockedReason = std::string(reason),
        .note = std::nullopt,
        .preselected = false,
    };
    return Row{.item = std::move(item), .lastPath = path, .modified = std::nullopt};
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::systemRows(const std::vector<std::string>& paths,
                                                                        const std::string& home,
                                                                        std::string_view missingReason) const
{
    std::vector<Row> rows;
    // Holds views into `paths`, which must stay unchanged during the loop. The item's identifier
    // is made from the path, so a repeated path would give two rows for the same item; the
    // comparison is by exact text.
    std::unordered_set<std::string_view> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(path).second) continue;
        if (auto row = systemRow(path, home, missingReason)) rows.push_back(std::move(*row));
    }
    return rows;
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::dockRows(const std::string& home) const
{
    return systemRows(operations.dockAppPaths(), home, removeFromDockReason);
}

std::vector<BrokenShortcutFinder::Row> BrokenShortcutFinder::loginRows(const std::string& home) const
{
    // Chosen once, so all missing login programs in a run get the same advice.
    const std::string_view missingReason = operations.sollenInstalled() ? openSollenReason : loginItemsReason;
    std::vector<std::string> programs;
    for (LoginHint& hint : operations.loginItemPaths(home)) programs.push_back(std::move(hint.program));
    return systemRows(programs, home, missingReason);
}

} // namespace OrletCore
