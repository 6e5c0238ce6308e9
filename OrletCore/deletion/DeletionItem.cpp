#include "OrletCore/deletion/DeletionItem.hpp"

#include "OrletCore/paths/PathComponents.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/Json.hpp"

#include <algorithm>

namespace OrletCore {

std::string DeletionItem::identifier(DeletionModule module, std::string_view path)
{
    std::string id(DeletionModules::rawName(module));
    id += ':';
    id += path;
    return id;
}

bool DeletionItem::isApplicationBundle(std::string_view path, const SafetyPolicy& policy)
{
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
