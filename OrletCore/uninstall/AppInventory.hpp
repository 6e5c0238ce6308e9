#pragma once

#include "OrletCore/uninstall/InstalledApp.hpp"

#include <functional>
#include <string>
#include <vector>

// The applications installed in a few folders, read afresh on every call: the folders' listings,
// each bundle's "Contents/Info.plist" and what the system says of the bundle. Keeps nothing.
// Every operation runs on the caller's thread.
namespace OrletCore::AppInventory {

// What the inventory asks of the system besides the listings and the property lists.
struct Operations {
    // Whether the calling user may write to a path; called from the inventory's thread.
    std::function<bool(const std::string& path)> isWritable;
    // Whether the system protects the item at a path against every change (its restricted flag).
    std::function<bool(const std::string& path)> isRestricted;
    // The application groups the bundle at a path is entitled to, in the entitlements' order.
    std::function<std::vector<std::string>(const std::string& bundle)> appGroups;

    // The write-permission test, the immutable attribute and `appGroups`.
    static Operations live();
};

// The applications of each folder, in the folders' order: a folder's entries in ascending name
// order, a name ending in ".app" described as an application, any other folder (not a link to
// one) searched one level down for ".app" entries, which take its place. Folders and sub-folders
// that cannot be listed are passed over.
std::vector<InstalledApp> scan(const std::vector<std::string>& folders, const Operations& operations = Operations::live());

// The application groups of the bundle at a path: none on this platform, where bundles carry no
// signed entitlements.
std::vector<std::string> appGroups(const std::string& bundle);

// Describes the bundle at a path.
InstalledApp describe(const std::string& path, const Operations& operations = Operations::live());

} // namespace OrletCore::AppInventory
