#include "OrletCore/uninstall/AppInventory.hpp"

#include "OrletCore/platform/FileAttributes.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/FolderListing.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/platform/WriteAccess.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/PropertyList.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>

namespace OrletCore::AppInventory {
namespace {

constexpr std::string_view bundleSuffix = ".app";

// A folder's names in ascending text order; nothing when it cannot be listed.
std::optional<std::vector<std::string>> sortedNames(const std::string& folder)
{
    auto names = platform::folderEntryNames(folder).ok();
    if (names) {
        std::sort(names->begin(), names->end(),
                  [](const std::string& a, const std::string& b) { return Text::compareCanonical(a, b) < 0; });
    }
    return names;
}

// The last component without its extension: "Editor.app" gives "Editor", ".app" stays ".app".
std::string fallbackName(std::string_view path)
{
    const std::string_view last = PathComponents::lastComponent(path);
    const std::size_t dot = last.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot));
}

std::optional<std::string> textOf(const PropertyList& list, std::string_view key)
{
    if (const std::string* text = list.stringAt(key)) return *text;
    return std::nullopt;
}

} // namespace

Operations Operations::live()
{
    return {
        .isWritable = platform::isWritable,
        .isRestricted = platform::isImmutable,
        .appGroups = AppInventory::appGroups,
    };
}

std::vector<std::string> appGroups(const std::string&)
{
    return {};
}

InstalledApp describe(const std::string& path, const Operations& operations)
{
    ORLET_CHECK(operations.isWritable && operations.isRestricted && operations.appGroups,
                "the inventory needs every operation");
    InstalledApp app;
    app.path = path;
    app.name = fallbackName(path);

    // A link, or an item the system protects, belongs to the system. The link is not followed.
    const auto status = platform::linkStatus(path);
    const bool special = status && (status->isSymlink() || operations.isRestricted(path));

    // The property list counts only as a dictionary. A link in its place is followed to a
    // regular file within the reader's limit; anything else at its end reads as no list.
    const std::optional<std::string> bytes =
        platform::readSmallFile(path + "/Contents/Info.plist", PropertyList::maxFileBytes);
    auto info = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    if (info && !info->isDictionary()) info.reset();
    if (info) {
        app.name = textOf(*info, "CFBundleDisplayName").value_or(textOf(*info, "CFBundleName").value_or(app.name));
        app.bundleID = textOf(*info, "CFBundleIdentifier");
        app.version = textOf(*info, "CFBundleShortVersionString");
    }

    using Status = InstalledApp::Status;
    if (special || path.starts_with("/System/")) app.status = Status::system;
    else if (!info) app.status = Status::unsupported;
    else if (!operations.isWritable(path) || !operations.isWritable(PathComponents::parent(path)))
        app.status = Status::needsAdmin;
    else app.status = Status::removable;

    if (app.status != Status::system) app.appGroups = operations.appGroups(path);
    return app;
}

std::vector<InstalledApp> scan(const std::vector<std::string>& folders, const Operations& operations)
{
    std::vector<InstalledApp> apps;
    for (const auto& folder : folders) {
        const auto names = sortedNames(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            const std::string path = PathComponents::appending(folder, name);
            if (name.ends_with(bundleSuffix)) {
                apps.push_back(describe(path, operations));
                continue;
            }
            // One plain folder down, never through a link.
            const auto status = platform::linkStatus(path);
            if (!status || !status->isDirectory()) continue;
            const auto inner = sortedNames(path);
            if (!inner) continue;
            for (const auto& innerName : *inner)
                if (innerName.ends_with(bundleSuffix))
                    apps.push_back(describe(PathComponents::appending(path, innerName), operations));
        }
    }
    return apps;
}

} // namespace OrletCore::AppInventory
