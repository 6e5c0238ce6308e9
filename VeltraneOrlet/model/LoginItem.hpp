#pragma once

#include <functional>
#include <optional>
#include <string>

namespace VeltraneOrlet {

// Whether the program opens when the user logs in: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/veltrane-pellum.desktop".
struct LoginItem {
    // Whether the system starts the program at login now.
    std::function<bool()> isEnabled;
    // Asks the system to start the program at login, or no longer; false when that failed.
    std::function<bool(bool enabled)> setEnabled;

    // The entry in the user's configuration folder, starting this process's executable.
    static LoginItem live();
    // The entry at `entryPath`, starting the program at `executable` (found when enabling).
    static LoginItem autostartEntry(std::string entryPath, std::function<std::string()> executable);

    // The entry's text for a program, or nothing when its path cannot stand in an entry (a control
    // character, or not absolute).
    static std::optional<std::string> entryText(const std::string& executable);
    // Whether an entry's text starts the program: not hidden and not switched off.
    static bool entryStarts(const std::string& text);
};

} // namespace VeltraneOrlet
