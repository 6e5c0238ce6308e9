#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/scanning/FileTree.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace OrletCore {

class SafetyPolicy;

// The Tidy screen's broken shortcuts: Finder aliases and symbolic links in the scanned home whose
// target is gone, Dock items whose application is missing, and the user's launch agents whose
// program is missing. Only aliases can normally be moved; every other row is blocked with what to
// do instead, or with why it was not checked.
struct BrokenShortcutFinder {
    using Clock = std::chrono::system_clock;

    // What lstat says of a path: an entry is there (a final symbolic link not followed), and it is
    // a symbolic link. Both false when the path names nothing.
    struct LStat {
        bool exists = false;
        bool isSymlink = false;

        friend bool operator==(const LStat&, const LStat&) = default;

        static LStat read(const std::string& path);
    };

    // A launch agent whose program is missing.
    struct LoginHint {
        std::string plistPath; // the agent's property list
        std::string program;   // the program it starts

        friend bool operator==(const LoginHint&, const LoginHint&) = default;
    };

    // What is wrong with an alias.
    struct AliasKind {
        enum class Case {
            volumeDisconnected, // the target's volume is not mounted
            broken,             // the target is gone from a mounted volume
            originalInTrash,    // the target lies in a Trash
            cannotTell,         // the alias cannot be read or resolved well enough to say
        };
        Case which = Case::cannotTell;
        std::string volumeName{}; // the unmounted volume's name; empty for the other cases

        friend bool operator==(const AliasKind&, const AliasKind&) = default;

        static AliasKind volumeDisconnected(std::string name) { return {Case::volumeDisconnected, std::move(name)}; }
        static AliasKind broken() { return {Case::broken}; }
        static AliasKind originalInTrash() { return {Case::originalInTrash}; }
        static AliasKind cannotTell() { return {Case::cannotTell}; }
    };

    // Where an alias points and what is wrong with it.
    struct AliasResolution {
        std::optional<AliasKind> kind{};       // absent: the target is where it should be
        std::optional<std::string> lastPath{}; // where the alias pointed

        friend bool operator==(const AliasResolution&, const AliasResolution&) = default;

        // What resolving an alias's bookmark gave, before the file system is asked about it.
        struct Target {
            std::string path{};                       // the resolved location's path
            std::optional<std::string> pathValue{};   // its path resource value; absent when unreadable
            std::optional<std::string> volumeUuid{};  // its volume's UUID; absent when unreadable
        };

        // How an alias is read and judged.
        struct Operations {
            // Reads the alias file's bookmark and resolves it without interaction or mounting;
            // nothing when either fails.
            std::function<std::optional<Target>(const std::string& aliasPath)> resolveBookmark;
            std::function<bool(const std::string& path)> exists; // follows links
            std::function<std::set<std::string>()> mountedVolumeUUIDs;

            // Linux disks hold no Finder aliases: no bookmark is ever read. The existence test
            // and the mounted volumes are the system's.
            static Operations live();
        };

        // An alias whose bookmark cannot be read or resolved cannot be told; a target that exists
        // is fine, or in a Trash when its path holds "/.Trash/" or "/Trash/"; a missing target on a
        // mounted volume is broken, on another volume disconnected.
        static AliasResolution fromBookmark(const std::string& path, const Operations& operations = Operations::live());

        // The UUIDs of the volumes mounted now.
        static std::set<std::string> mountedVolumeUUIDs();

        // The component after the first "Volumes" component of a path, or "".
        static std::string volumeName(const std::string& path);
    };

    // One row of the tab.
    struct Row {
        DeletionItem item;
        std::optional<std::string> lastPath{};         // where the shortcut pointed: a link's target as it reads
        std::optional<Clock::time_point> modified{};   // the scan's date of an alias or link

        friend bool operator==(const Row&, const Row&) = default;
    };

    // The finder's readers; each may be called from any thread.
    struct Operations {
        std::function<AliasResolution(const std::string& aliasPath)> resolveAlias;
        std::function<std::set<std::string>()> mountedVolumeUUIDs;
        std::function<std::vector<std::string>()> dockAppPaths;
        std::function<std::vector<LoginHint>(const std::string& home)> loginItemPaths;
        std::function<LStat(const std::string& path)> lstat;
        std::function<bool(const std::string& home)> iCloudDesktopDocuments;
        std::function<bool()> sollenInstalled;

        static Operations live();
    };

    // The texts of the rows.
    static constexpr std::string_view originalInTrashNote = "The original is in the Trash";
    static constexpr std::string_view cannotTellReason = "Cannot tell where it pointed";
    static constexpr std::string_view disconnectedReason = "On a disk that is not connected: ";
    static constexpr std::string_view removeLinkReason = "Remove it in the file manager";
    static constexpr std::string_view removeFromDockReason =
        "Remove it from the Dock: Control-click it, then Options \u2192 Remove from Dock";
    static constexpr std::string_view openSollenReason = "Open Veltrane Sollen";
    static constexpr std::string_view loginItemsReason = "System Settings \u2192 General \u2192 Login Items";
    static constexpr std::string_view notCheckedReason = "Not checked";
    static constexpr std::string_view otherDiskReason = "Not checked: on another disk";

    // Whether the sibling product Veltrane Sollen is installed, in "/Applications" or in the
    // process's home folder's "Applications".
    static bool sollenIsInstalled();

    Operations operations = Operations::live();

    BrokenShortcutFinder() = default;
    explicit BrokenShortcutFinder(Operations operations) : operations(std::move(operations)) {}

    // The alias rows, then the symbolic-link rows, then the Dock rows, then the login rows. `home`
    // may be given in plain form: it is resolved to its real visible path when it can be.
    std::vector<Row> run(const FileTree& tree, const std::string& home, const SafetyPolicy& policy) const;

private:
    enum class PathOutcome { present, otherDisk, linkOnTheWay, missing };

    std::vector<Row> aliasRows(const FileTree& tree, const std::vector<bool>& eligible, const SafetyPolicy& policy) const;
    std::vector<Row> symlinkRows(const FileTree& tree, const std::vector<bool>& eligible) const;
    std::vector<Row> dockRows(const std::string& home) const;
    std::vector<Row> loginRows(const std::string& home) const;
    PathOutcome checkPath(const std::string& path, const std::string& home) const;
    // The row of a Dock item or a launch agent's program that is not where it should be.
    std::optional<Row> systemRow(const std::string& path, const std::string& home, std::string_view missingReason) const;
    // One row per path that is not where it should be, in the order the paths first come: a list
    // that names a path again (a Dock can name one application thousands of times) adds no row.
    std::vector<Row> systemRows(const std::vector<std::string>& paths, const std::string& home,
                                std::string_view missingReason) const;
};

} // namespace OrletCore
