#pragma once

#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/Leftover.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// Finds what an application left in the user's Library and in the system Library, by the names
// of the entries of a fixed set of folders: its bundle identifier, its display name and its
// application groups. An entry that another installed application claims at least as strongly is
// left alone, so data that a family of applications shares, or that belongs to a companion whose
// identifier extends this one's, is never offered. Reads folder listings only, afresh on every
// call, and never looks inside an entry.
class LeftoverMatcher {
public:
    // The user's leftover folders, searched in this order: the safety policy's own list.
    static constexpr const auto& userFolders = SafetyPolicy::leftoverFolders;
    // The only folders where an entry may match by the display name.
    static constexpr std::array<std::string_view, 3> nameFolders = {"Application Support", "Caches", "Logs"};
    // The system Library's folders, searched in this order.
    static constexpr std::array<std::string_view, 7> systemFolders = {
        "Application Support", "Caches", "Preferences", "LaunchAgents", "LaunchDaemons", "PrivilegedHelperTools", "Logs",
    };
    // Removed from an entry's name before it is compared; the first that matches, at most one.
    static constexpr std::array<std::string_view, 3> nameSuffixes = {".plist", ".savedState", ".binarycookies"};
    static constexpr std::string_view groupContainers = "Group Containers";
    // The score of a group container named in the application's groups.
    static constexpr std::int64_t groupScore = std::numeric_limits<std::int64_t>::max();

    // `home` is the user's home folder in canonical form; `systemLibrary` the system Library
    // ("/Library").
    LeftoverMatcher(std::string home, std::string systemLibrary);

    const std::string& home() const { return home_; }
    const std::string& systemLibrary() const { return systemLibrary_; }

    // The entries that belong to `app` and to none of `others` (the application itself, by its
    // path, is passed over among them): the user's and the system's together, sorted by path.
    // None for an application without a bundle identifier. A Library folder that is a symbolic
    // link, or lies behind one below `home` or `systemLibrary`, is not searched.
    std::vector<Leftover> leftovers(const InstalledApp& app, const std::vector<InstalledApp>& others) const;

    // How strongly `app` claims the entry `name` of the folder `folder` (a folder name of the
    // tables above): in "Group Containers" the highest score when the name is one of its groups;
    // elsewhere 10,000 plus the identifier's length in characters when the name, with or without
    // its suffix, is the identifier, the identifier's length when it begins with the identifier
    // and a dot, 1 when a name folder's entry is the display name; otherwise 0.
    static std::int64_t score(std::string_view folder, std::string_view name, const InstalledApp& app);

private:
    std::string home_;
    std::string systemLibrary_;
};

} // namespace OrletCore
