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

// The map.
inline constexpr const char* mapTitle = "Map";
inline constexpr const char* mapScanning = "Scanning\u2026 tiles fill in as folders are measured";
inline constexpr const char* mapHint = "Click a folder to open it. Right-click for actions.";
inline constexpr const char* mapEmpty = "Scan to see where your disk space went.";
inline constexpr const char* dataVolumeName = "This Mac\u2019s disk";
inline constexpr const char* smallerItemsIn = " smaller items in ";               // after the count
inline constexpr const char* notMeasuredReadout = "Not measured: snapshots, system and hidden data; ";
inline constexpr const char* itemsNotRead = " items could not be read";          // after the count
inline constexpr const char* revealInFinder = "Reveal in Finder";
inline constexpr const char* openInMapBefore = "Open \u201c";                   // then the folder's name
inline constexpr const char* openInMapAfter = "\u201d in the Map";
inline constexpr const char* moveToTrash = "Move to Trash\u2026";
inline constexpr const char* moveToTrashBlocked = "Move to Trash\u2026 \u2014 "; // then the reason
inline constexpr const char* nothingToDoHere = "Nothing to do here";

// Exports; the message goes on with the chosen path, ": " and the reason.
inline constexpr const char* exportFailedTitle = "Export Failed";
inline constexpr const char* exportFailedPrefix = "Could not save ";
inline constexpr const char* exportNotRendered = "The text could not be written as JSON";

// The main window: sidebar, toolbar, banners.
inline constexpr const char* screenOverview = "Overview";
inline constexpr const char* screenMap = "Map";
inline constexpr const char* screenLarge = "Large & Old";
inline constexpr const char* screenDuplicates = "Duplicates";
inline constexpr const char* screenUninstall = "Uninstall";
inline constexpr const char* screenTidy = "Tidy";
inline constexpr const char* screenJournal = "Journal";
inline constexpr const char* scanMenu = "Scan";
inline constexpr const char* cancelScan = "Cancel Scan";
inline constexpr const char* movingToTrash = "Moving to Trash: ";
inline constexpr const char* noTitleYet = "\u2026";
inline constexpr const char* stopAfterThisItem = "Stop After This Item";

// The list screens before a scan.
inline constexpr const char* scanFirstMessage = "Scan first: this list is built from the scan.";

// The Full Disk Access sheet.
inline constexpr const char* onboardingTitle = "Veltrane Pellum needs Full Disk Access to measure your whole disk.";
inline constexpr const char* onboardingPromise =
    "Pellum reads your disk on this Mac and never uploads anything. Deletions go to the Trash.";
inline constexpr const char* openPrivacySettings = "Open Privacy Settings";
inline constexpr const char* onboardingNotInList =
    "If Veltrane Pellum is not in the list, click + and choose it from Applications, or drag it into the list.";
inline constexpr const char* onboardingAfterUpdate =
    "After an update, if the switch is on but Pellum still asks: remove Veltrane Pellum from the list with \u2212, "
    "then add it again.";
inline constexpr const char* onboardingWaiting = "Waiting for access\u2026 this closes by itself.";

} // namespace VeltraneOrlet::Texts
