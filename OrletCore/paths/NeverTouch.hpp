#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore::NeverTouch {

// The system roots of the original platform's list, then this platform's own.
inline constexpr std::array<std::string_view, 9> appleSystemRoots = {
    "/System", "/Library", "/private", "/usr", "/opt", "/cores", "/bin", "/sbin", "/Volumes",
};
inline constexpr std::array<std::string_view, 15> linuxSystemRoots = {
    "/etc", "/var", "/boot", "/dev", "/proc", "/sys", "/run", "/srv",
    "/lib", "/lib32", "/lib64", "/libx32", "/snap", "/media", "/mnt",
};

// The safety policy's system roots: both lists above, in that order.
const std::vector<std::string>& defaultSystemRoots();

// A path component ending with one of these is a photo library, a backup or a keychain.
inline constexpr std::array<std::string_view, 5> protectedComponentSuffixes = {
    ".photoslibrary", ".backupbundle", "Backups.backupdb", ".keychain-db", ".keychain",
};

// Folders of the home folder whose Apple-owned entries are never moved.
inline constexpr std::array<std::string_view, 3> appleOwnedParents = {
    "Library/Containers", "Library/Group Containers", "Library/Application Support",
};
inline constexpr std::array<std::string_view, 2> appleOwnedPrefixes = {"com.apple.", "group.com.apple."};

// Protected places relative to the home folder: the original platform's list, then this
// platform's own. The Trash and the journal's folder follow them as absolute paths (they live
// under the user's data folder, which need not lie inside the home folder).
inline constexpr std::array<std::string_view, 23> appleProtectedHomePaths = {
    ".claude/projects",
    ".ssh",
    ".gnupg",
    ".Trash",
    "Pictures",
    "Library/Keychains",
    "Library/Mail",
    "Library/Messages",
    "Library/Mobile Documents",
    "Library/CloudStorage",
    "Library/Calendars",
    "Library/Accounts",
    "Library/Application Support/MobileSync/Backup",
    "Library/Application Support/com.apple.TCC",
    "Library/Application Support/AddressBook",
    "Library/Application Support/Veltrane Orlet",
    "Library/Safari",
    "Library/Containers/com.apple.Safari",
    "Library/Application Support/Google/Chrome",
    "Library/Application Support/Arc",
    "Library/Application Support/Firefox",
    "Library/Application Support/BraveSoftware",
    "Library/Application Support/Microsoft Edge",
};
inline constexpr std::array<std::string_view, 7> linuxProtectedHomePaths = {
    ".local/share/keyrings", ".mozilla",        ".thunderbird",           ".config/google-chrome",
    ".config/chromium",      ".config/BraveSoftware", ".config/microsoft-edge",
};

// The protected places as absolute paths: the 23 home paths, this platform's Trash and journal
// folder, then this platform's home paths. Each is resolved when it exists; a place that does not
// exist yet stays protected under its plain name below the nearest folder that exists, resolved.
std::vector<std::string> roots(const std::string& home);

// The same, with the user's data folder given (where the Trash and the journal's folder live).
std::vector<std::string> roots(const std::string& home, const std::string& dataHome);

// True when a component of the path ends with a protected ending (case-sensitive).
bool hasProtectedComponent(std::string_view path);

// True when the path is, or lies inside, an Apple-owned entry of one of the three parents.
bool isAppleOwned(std::string_view path, std::string_view homePath);

// "." and ".." components removed, repeated slashes joined.
std::string standardized(std::string_view path);

} // namespace OrletCore::NeverTouch
