/*
 * Turns a node of a scanned tree into the record a user confirms, and writes such a record as
 * JSON. The path comes from the tree, is stamped afresh on disk, and then passes through a chain
 * of checks whose first failure becomes the blocked reason. The chain runs from scan mismatch over
 * protected data and the policy to the path's encoding, so the policy is asked only about items
 * that still match the scan.
 */
#include "OrletCore/deletion/DeletionItem.hpp"

#include "OrletCore/deletion/ManageHint.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/support/Json.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>

namespace OrletCore {

// Module map with path "/home/a/x" gives "map:/home/a/x", so one path offered by two modules has
// two identifiers.
std::string DeletionItem::identifier(DeletionModule module, std::string_view path)
{
    std::string id(DeletionModules::rawName(module));
    id += ':';
    id += path;
    return id;
}

std::optional<std::string> DeletionItem::unrecordableReason(std::string_view path)
{
    if (Text::isValidUtf8(path)) return std::nullopt;
    return std::string(Trasher::nameNotJournalable);
}

std::optional<DeletionItem> DeletionItem::fromTree(const FileTree& tree, std::int64_t index, DeletionModule module,
                                                  const SafetyPolicy& policy)
{
    // The raw name bytes reach the disk, so a name that is not UTF-8 still names its own file (and
    // not a sibling that carries its replaced form); only the line shown is decoded.
    const std::string path = policy.canonicalizer().visiblePath(tree.walkedPathBytes(index));
    // One stamp serves the scan comparison, the policy check and the stored record, so all three
    // speak of the same state of the file.
    const auto stamp = FileStamp::of(path);
    if (!stamp) return std::nullopt;

    DeletionItem item;
    item.id = identifier(module, path);
    item.module = module;
    item.title = tree.name(index);
    item.detail = Text::decodeLossy(path);
    item.url = path;
    // The root has to be set before the policy check below, which takes it as the placement rule.
    item.root = isApplicationBundle(path, policy) ? AllowedRoot::applicationBundle : AllowedRoot::homeItem;
    item.scanStamp = *stamp;
    item.estimatedBytes = tree.allocated(index);

    if (!tree.matchesScan(index, *stamp)) {
        item.blockedReason = "Changed since the scan \u2014 scan again";
    } else if (tree.containsProtectedData(index)) {
        item.blockedReason = "Contains protected data (a photo library, keychain or backup)";
    } else if (const SafetyDecision decision = policy.check(path, item.root, *stamp); !decision.isAllowed()) {
        // The refusal is read only in this branch, where the decision is known not to allow the
        // item.
        item.blockedReason = ManageHint::explain(path, *decision.refusal(), policy.homePath());
    } else {
        item.blockedReason = unrecordableReason(path);
    }

    // The shared-storage note wins over the link note. Folders are left out of the link test, as
    // many file systems count subfolders as links.
    if (tree.mayShareBlocks(index))
        item.note = "May share storage; moving it may free less";
    else if (tree.linkCount(index) >= 2 && !tree.isFolder(index))
        item.note = "Frees nothing while other links exist";
    return item;
}

bool DeletionItem::isApplicationBundle(std::string_view path, const SafetyPolicy& policy)
{
    // With "/Applications" as an application folder, "/Applications/A.app" matches by parent and
    // "/Applications/Tools/A.app" by grandparent; one level deeper matches neither.
    if (!path.ends_with(".app")) return false;
    const std::string parent = PathComponents::parent(path);
    const std::string grandparent = PathComponents::parent(parent);
    const auto& folders = policy.applicationFolders();
    return std::find(folders.begin(), folders.end(), parent) != folders.end() ||
           std::find(folders.begin(), folders.end(), grandparent) != folders.end();
}

nlohmann::json DeletionItem::toJson() const
{
    nlohmann::json json = {
        {"id", id},
        {"module", DeletionModules::rawName(module)},
        {"title", title},
        {"detail", detail},
        {"url", url},
        {"root", AllowedRoots::rawName(root)},
        {"scanStamp", scanStamp.toJson()},
        {"estimatedBytes", estimatedBytes},
        {"preselected", preselected},
    };
    if (keep) json["keep"] = keep->toJson();
    Json::setIfPresent(json, "blockedReason", blockedReason);
    Json::setIfPresent(json, "note", note);
    return json;
}

} // namespace OrletCore
