/*
 * Supplies the lists and path tests that mark places as protected. roots turns the home-relative
 * lists and the two places under the data folder into absolute paths, resolved on disk as far as
 * they exist. hasProtectedComponent and isAppleOwned look only at the text of a path, so their
 * answer holds for the path as written, with links not followed.
 */
#include "OrletCore/paths/NeverTouch.hpp"

#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/platform/TrashFolder.hpp"
#include "OrletCore/platform/AppDataFolder.hpp"

namespace OrletCore::NeverTouch {

const std::vector<std::string>& defaultSystemRoots()
{
    static const auto list = [] {
        std::vector<std::string> all(appleSystemRoots.begin(), appleSystemRoots.end());
        all.insert(all.end(), linuxSystemRoots.begin(), linuxSystemRoots.end());
        return all;
    }();
    return list;
}

std::string standardized(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(i, slash - i);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so "/a/../../b" gives "/b".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    const bool absolute = path.starts_with('/');
    // When no part is left, "/a/.." gives "/" and "a/.." gives ".".
    if (result.empty()) return absolute ? "/" : ".";
    return absolute ? result : result.substr(1);
}

std::vector<std::string> roots(const std::string& home)
{
    return roots(home, platform::dataHome(home));
}

std::vector<std::string> roots(const std::string& home, const std::string& dataHome)
{
    // A home that cannot be resolved is cleaned as text instead, so the list is still built.
    const std::string base = platform::realpath(home).value_or(standardized(home));
    // A place that does not exist yet keeps its plain name below the nearest folder that does,
    // resolved: the policy compares real paths, and the place, once made, has one.
    const auto place = [&](const std::string& formed) {
        // above is the part still to be resolved and rest the names cut off its end. For
        // /home/ann/.config/chromium without a .config folder, rest grows to "/chromium", then
        // "/.config/chromium", and is joined to the resolved /home/ann.
        std::string above = formed, rest;
        for (;;) {
            if (auto resolved = platform::realpath(above))
                return *resolved == "/" && !rest.empty() ? rest : *resolved + rest;
            const std::size_t slash = above.rfind('/');
            // Not even the first name below the root resolved, so the place stays as it was
            // formed.
            if (slash == std::string::npos || slash == 0) return formed;
            rest.insert(0, above, slash);
            above.resize(slash);
        }
    };
    const auto inHome = [&](std::string_view relative) {
        // A home of "/" is left out of the join, so that the path does not begin with two slashes.
        return place((base == "/" ? std::string() : base) + "/" + std::string(relative));
    };

    std::vector<std::string> result;
    // The 2 stands for the Trash and the program's data folder, pushed between the two lists.
    result.reserve(appleProtectedHomePaths.size() + 2 + linuxProtectedHomePaths.size());
    for (const auto relative : appleProtectedHomePaths) result.push_back(inHome(relative));
    result.push_back(place(platform::TrashFolder::in(dataHome).base));
    result.push_back(place(platform::appDataFolderIn(dataHome)));
    for (const auto relative : linuxProtectedHomePaths) result.push_back(inHome(relative));
    return result;
}

bool hasProtectedComponent(std::string_view path)
{
    std::size_t i = 0;
    // Walks the whole path, not just its last name: "/p/A.photoslibrary/db" is protected by its
    // second component.
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view component = path.substr(i, slash - i);
        if (!component.empty())
            for (const auto suffix : protectedComponentSuffixes)
                if (component.ends_with(suffix)) return true;
        i = slash + 1;
    }
    return false;
}

bool isAppleOwned(std::string_view path, std::string_view homePath)
{
    for (const auto parent : appleOwnedParents) {
        // homePath has to come without a trailing slash, or the prefix holds "//" and matches no
        // plain path.
        std::string prefix(homePath);
        prefix += '/';
        prefix += parent;
        prefix += '/';
        // The slash at the prefix's end keeps out the parent itself and a sibling such as
        // "Library/Containers2".
        if (!path.starts_with(prefix)) continue;
        std::string_view name = path.substr(prefix.size());
        // Only the entry directly below the parent is judged: "com.apple.mail/Data" is cut to
        // "com.apple.mail", while "other/com.apple.x" is cut to "other" and does not match.
        if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) name = name.substr(0, slash);
        for (const auto owner : appleOwnedPrefixes)
            if (name.starts_with(owner)) return true;
    }
    return false;
}

} // namespace OrletCore::NeverTouch
