#pragma once

// The application's fixed texts, as the user sees them.
namespace VeltraneOrlet::Texts {

inline constexpr const char* appName = "Veltrane Pellum";
inline constexpr const char* tagline = "Measure first. Change safely. Always reversible.";

// Menus.
inline constexpr const char* fileMenu = "File";
inline constexpr const char* helpMenu = "Help";
inline constexpr const char* scanWholeDisk = "Scan Whole Disk";
inline constexpr const char* scanAFolder = "Scan a Folder\u2026";
inline constexpr const char* settingsItem = "Settings\u2026";
inline constexpr const char* quitItem = "Quit";
inline constexpr const char* aboutItem = "About Veltrane Pellum";
inline constexpr const char* settingsTitle = "Settings";

// The system tray.
inline constexpr const char* trayShowWindow = "Show Veltrane Pellum";

// The folder chooser of "Scan a Folder…".
inline constexpr const char* chooseFolderMessage = "Choose a folder to map.";

} // namespace VeltraneOrlet::Texts
