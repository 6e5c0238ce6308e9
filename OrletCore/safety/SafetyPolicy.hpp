#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/AllowedRoot.hpp"
#include "OrletCore/safety/SafetyDecision.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace OrletCore {

// The one place that decides whether a path may be moved to the Trash, under which placement
// rule, and whether a journaled item may go back where it came from. An immutable value, built
// once and copied freely; every member may be used from any thread at once.
//
// Paths are compared as bytes in their real visible form; "inside" is `RealPath::isInside`. The
// protected places are recognised by path and, for those that existed when the policy was built,
// also by device and inode, so an alias (a bind mount, a renamed folder) is protected too.
class SafetyPolicy {
public:
    // Answers whether the calling user may write to a path. Must be callable from any thread.
    using WritabilityTest = std::function<bool(const std::string& path)>;
    // Answers whether the system protects an item against every change (its restricted flag).
    using RestrictedTest = std::function<bool(const std::string& path)>;

    // The folders of the home folder's Library in which applications leave data. A leftover is a
    // direct child of home + "/Library/" + one of them.
    static constexpr std::array<std::string_view, 13> leftoverFolders = {
        "Application Support", "Caches", "Preferences", "Preferences/ByHost", "Containers",
        "Group Containers", "Saved Application State", "Logs", "HTTPStorages", "WebKit",
        "Cookies", "LaunchAgents", "Application Scripts",
    };

    // Refusals that tell the user where to act instead.
    static constexpr std::string_view restrictedReason = "Protected by the system";
    static constexpr std::string_view notAnAppBundleReason = "Not an app bundle (remove it in the file manager)";
    static constexpr std::string_view needsAdminReason = "Needs admin: remove it in the file manager";
    // The data the system's own applications keep in the home folder.
    static constexpr std::string_view systemAppDataReason = "Protected: system app data";

    // What a policy is built from.
    struct Settings {
        std::string home = {};
        // Absent: "/Applications" and home + "/Applications".
        std::optional<std::vector<std::string>> applicationFolders = std::nullopt;
        std::vector<std::string> systemRoots = NeverTouch::defaultSystemRoots();
        PathCanonicalizer canonicalizer = PathCanonicalizer::shared();
        // Absent: the user's data folder for `home`, where the Trash and the journal's folder live.
        std::optional<std::string> dataHome = std::nullopt;
    };

    // What a policy asks the system. An empty member is the live operation.
    struct Operations {
        WritabilityTest isWritable = {};  // the system's write-permission test
        RestrictedTest isRestricted = {}; // the file system's immutable attribute

        static Operations live();
    };

    explicit SafetyPolicy(Settings settings, Operations operations = Operations::live());

    // Whether the item at `path` may be moved to the Trash under `root`. `expected` is the stamp
    // the caller showed the user; an item that changed since then is refused.
    SafetyDecision check(const std::string& path, AllowedRoot root,
                         const std::optional<FileStamp>& expected = std::nullopt) const;

    // Why a journaled item may not go back to `path` (the path it had before it moved), or nothing
    // when it may.
    std::optional<std::string> restoreDestinationReason(const std::string& path, AllowedRoot root) const;

    // Why a real visible path is protected, or nothing.
    std::optional<std::string> protectionReason(const std::string& real,
                                                const std::optional<FileIdentity>& identity) const;

    // Why a real visible path does not fit the placement rule `root`, or nothing.
    std::optional<std::string> rootReason(const std::string& real, AllowedRoot root, bool isDirectory) const;

    const std::string& homePath() const { return homePath_; }
    const std::vector<std::string>& neverTouchRoots() const { return neverTouchRoots_; }
    const std::vector<std::string>& systemRoots() const { return systemRoots_; }
    const std::vector<std::string>& applicationFolders() const { return applicationFolders_; }
    const std::unordered_map<FileIdentity, std::string>& neverTouchIdentities() const { return neverTouchIdentities_; }
    const std::unordered_map<FileIdentity, std::string>& protectedAncestorIdentities() const
    {
        return protectedAncestorIdentities_;
    }
    std::optional<std::uint64_t> volumeDevice() const { return volumeDevice_; }
    bool isWritable(const std::string& path) const { return isWritable_(path); }
    const PathCanonicalizer& canonicalizer() const { return canonicalizer_; }

    // True when `folder` is one of the application folders, or lies directly inside one and is
    // not itself a bundle: the places where an application bundle may sit.
    bool holdsApplications(std::string_view folder) const;

private:
    bool isApplicationFolder(std::string_view folder) const;
    // A protected path as the user reads it: "~" in place of the home folder when it lies inside.
    std::string shown(const std::string& protectedPath) const;

    std::string homePath_;
    std::vector<std::string> neverTouchRoots_;
    std::vector<std::string> systemRoots_;
    std::vector<std::string> applicationFolders_;
    std::unordered_map<FileIdentity, std::string> neverTouchIdentities_;
    std::unordered_map<FileIdentity, std::string> protectedAncestorIdentities_;
    std::optional<std::uint64_t> volumeDevice_;
    WritabilityTest isWritable_;
    PathCanonicalizer canonicalizer_;
    RestrictedTest isRestricted_;
};

} // namespace OrletCore
