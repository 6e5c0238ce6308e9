#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether the program may read the places that only a program with full disk access may read.
namespace OrletCore::FullDiskAccess {

// The settings pane where the user grants access (an address of the original platform; the
// application opens it only where such panes exist).
inline constexpr std::string_view settingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// True (granted), false (not granted) or nothing (cannot tell, which the application counts as
// granted). Never blocks: the privacy database is opened without waiting.
std::optional<bool> isGranted(const std::string& home);

} // namespace OrletCore::FullDiskAccess
