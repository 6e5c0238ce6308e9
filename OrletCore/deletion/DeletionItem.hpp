#pragma once

#include "OrletCore/deletion/KeptCopy.hpp"
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/safety/AllowedRoot.hpp"
#include "OrletCore/safety/DeletionModule.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OrletCore {

class FileTree;
class SafetyPolicy;

// The one record every screen hands to the deletion side: what the user was shown and approved.
// The trasher checks everything again right before it moves the item.
struct DeletionItem {
    std::string id;     // the module's raw name, ":" and the path; one item per identifier
    DeletionModule module = DeletionModule::map;
    std::string title;  // the name shown in lists
    std::string detail; // the line under the title
    std::string url;    // the item's location: its visible path
    AllowedRoot root = AllowedRoot::homeItem; // the placement rule it is checked under
    FileStamp scanStamp;                      // taken when the item was built
    std::uint64_t estimatedBytes = 0;         // what moving it is expected to free
    std::optional<KeptCopy> keep;             // duplicates only: the copy that must stay
    std::optional<std::string> blockedReason; // why it cannot be moved; it cannot be ticked then
    std::optional<std::string> note;
    bool preselected = false;

    friend bool operator==(const DeletionItem&, const DeletionItem&) = default;

    bool isSelectable() const { return !blockedReason.has_value(); }

    // The identifier every producer gives an item: module's raw name + ":" + path.
    static std::string identifier(DeletionModule module, std::string_view path);

    // Why an item at `path` can never move: its path is not UTF-8, so the journal could not record
    // it and the trasher would skip it. Every producer blocks such an item from the start.
    static std::optional<std::string> unrecordableReason(std::string_view path);

    // The item for an attached node of the scanned tree: its visible path, a fresh stamp, the
    // placement rule its path calls for, and why it cannot be moved (changed since the scan,
    // protected data inside, the policy's refusal turned into advice, or `unrecordableReason`).
    // Nothing when the node's path can no longer be examined: the file is gone.
    static std::optional<DeletionItem> fromTree(const FileTree& tree, std::int64_t index, DeletionModule module,
                                                const SafetyPolicy& policy);

    // True when the path ends with ".app" and the folder holding it, or the folder above that,
    // is one of the policy's application folders.
    static bool isApplicationBundle(std::string_view path, const SafetyPolicy& policy);

    // Keys equal to the field names; `keep`, `blockedReason` and `note` left out when absent.
    nlohmann::json toJson() const;
};

} // namespace OrletCore
