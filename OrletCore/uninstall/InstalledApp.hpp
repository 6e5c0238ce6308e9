#pragma once

#include "OrletCore/support/RawTable.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// One application found in an applications folder.
struct InstalledApp {
    // Whether the user can move the application to the Trash, stored by raw name.
    enum class Status {
        removable,   // the bundle and the folder holding it are writable by the user
        needsAdmin,  // a readable bundle that the user cannot move
        system,      // a symbolic link, a bundle carrying the restricted flag, or one under "/System/"
        unsupported, // no readable property list of key/value pairs at "Contents/Info.plist"
    };
    static const RawTable<Status, std::string_view, 4> statusTable;
    static std::string_view rawName(Status status) { return statusTable.raw(status); }
    // Nothing for any other text.
    static std::optional<Status> statusFromRawName(std::string_view name) { return statusTable.fromRaw(name); }

    std::string path; // the bundle's path as listed; identifies the application
    std::string name; // the display name
    std::optional<std::string> bundleID;
    std::optional<std::string> version; // the short version string
    Status status = Status::unsupported;
    std::vector<std::string> appGroups; // the application groups it is entitled to; empty for system ones

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

inline constexpr RawTable<InstalledApp::Status, std::string_view, 4> InstalledApp::statusTable{{{
    {Status::removable, "removable"},
    {Status::needsAdmin, "needsAdmin"},
    {Status::system, "system"},
    {Status::unsupported, "unsupported"},
}}};
static_assert(InstalledApp::statusTable.isWellFormed());

} // namespace OrletCore
