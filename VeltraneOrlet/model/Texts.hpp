/*
 * Gathers the program's wording as constants, with `filled` to put values into it. A text is
 * either complete, a piece to be joined with values, or a template with marks from %1. Pieces
 * carry their own spaces, quotation marks and brackets, because joining adds none. Special
 * characters are mostly written as escapes, so the encoding of this source does not change them.
 * In UTF-8 they take more than one byte, so a text's length in bytes can be greater than its
 * length in characters.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The application's fixed texts, as the user sees them.
namespace VeltraneOrlet::Texts {

// `text` with each of %1 to %9 replaced by that argument, in one pass: what an argument holds (a
// file name with "%2" in it) stays as it is. A mark without its argument stays too. For the texts
// the model composes, which are byte strings; the windows fill theirs with QString::arg.
std::string filled(std::string_view text, std::initializer_list<std::string_view> arguments);

// `Notifier` decodes this as UTF-8 and sends it as the application name of a notification. Several
// texts below, such as `aboutItem` and `trayShowWindow`, spell the name out again, so a change
// here does not reach them.
inline constexpr const char* appName = "Veltrane Pellum";
inline constexpr const char* tagline = "Measure first. Change safely. Always reversible.";

// Menus.
inline constexpr const char* fileMenu = "File";
inline constexpr const char* helpMenu = "Help";
inline constexpr const char* scanWholeDisk = "Scan Whole Disk";
// The escape is one character, the ellipsis, not three full stops; code that compares or searches
// for the text must use the same character.
inline constexpr const char* scanAFolder = "Scan a Folder\u2026";
inline constexpr const char* settingsItem = "Settings\u2026";
inline constexpr const char* quitItem = "Quit";
inline constexpr const char* aboutItem = "About Veltrane Pellum";
inline constexpr const char* settingsTitle = "Settings";
inline constexpr const char* viewMenu = "View";

// Keys named beside what they do: an action and its key.
inline constexpr const char* withKey = "%1 (%2)";

// The system tray.
inline constexpr const char* trayShowWindow = "Show Veltrane Pellum";

// The folder chooser of "Scan a Folder…".
inline constexpr const char* chooseFolderMessage = "Choose a folder to map.";

// The map.
inline constexpr const char* mapScanning = "Scanning\u2026 tiles fill in as folders are measured";
inline constexpr const char* mapHint = "Click or Return opens a folder. Right-click or Shift+F10 for actions.";
inline constexpr const char* mapEmpty = "Scan to see where your disk space went.";
inline constexpr const char* dataVolumeName = "This computer\u2019s disk";
// The spaces at both ends are part of the text: 12, this piece and "Photos" make "12 smaller items
// in Photos".
inline constexpr const char* smallerItemsIn = " smaller items in ";               // after the count
// Ends in a semicolon and a space so that a count and `itemsNotRead` can follow: with 3 the line
// reads "Not measured: snapshots, system and hidden data; 3 items could not be read".
inline constexpr const char* notMeasuredReadout = "Not measured: snapshots, system and hidden data; ";
inline constexpr const char* itemsNotRead = " items could not be read";          // after the count
inline constexpr const char* showInFileManager = "Show in File Manager";
// Holds the opening quotation mark, and `openInMapAfter` the closing one, so the two have to be
// changed together.
inline constexpr const char* openInMapBefore = "Open \u201c";                   // then the folder's name
inline constexpr const char* openInMapAfter = "\u201d in the Map";
inline constexpr const char* moveToTrash = "Move to Trash\u2026";
// Repeats the wording of `moveToTrash` and adds a dash with a space on each side, so the reason
// can follow directly. The constants are separate: rewording one leaves the other as it was.
inline constexpr const char* moveToTrashBlocked = "Move to Trash\u2026 \u2014 "; // then the reason
inline constexpr const char* nothingToDoHere = "Nothing to do here";

// When nothing on the desktop shows a file or the Trash; the message goes on with the path.
inline constexpr const char* noFileManagerTitle = "No File Manager Answered";
// Ends with a space and no full stop, since the path comes last and a closing dot could be taken
// for part of it. `cannotOpenTrash` is built the same way.
inline constexpr const char* cannotShowItem = "Nothing on this desktop could show the item. It is at ";
inline constexpr const char* cannotOpenTrash = "Nothing on this desktop could open the Trash. Its items are in ";

// Exports; the message goes on with the chosen path, ": " and the reason.
inline constexpr const char* exportFailedTitle = "Export Failed";
// With the path /tmp/a.json and the reason "disk full" the message reads "Could not save
// /tmp/a.json: disk full". The colon is not in this piece, so the code that joins the message has
// to add it.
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
// The space after the colon belongs to the piece; whatever is joined to it needs none of its own
// in front.
inline constexpr const char* movingToTrash = "Moving to Trash: ";
inline constexpr const char* noTitleYet = "\u2026";
inline constexpr const char* stopAfterThisItem = "Stop After This Item";

// The list screens before a scan.
inline constexpr const char* scanFirstMessage = "Scan first: this list is built from the scan.";

// The Full Disk Access sheet.
inline constexpr const char* onboardingTitle = "Veltrane Pellum needs Full Disk Access to measure your whole disk.";
inline constexpr const char* onboardingPromise =
    "Pellum reads your disk on this computer and never uploads anything. Deletions go to the Trash.";
inline constexpr const char* openPrivacySettings = "Open Privacy Settings";
inline constexpr const char* onboardingNotInList =
    "If Veltrane Pellum is not in the list, click + and choose it from Applications, or drag it into the list.";
// Neighbouring literals become one with nothing put between them, so the space at the end of the
// first keeps "then" apart from the comma. The escape is the minus sign, U+2212, not the hyphen.
inline constexpr const char* onboardingAfterUpdate =
    "After an update, if the switch is on but Pellum still asks: remove Veltrane Pellum from the list with \u2212, "
    "then add it again.";
inline constexpr const char* onboardingWaiting = "Waiting for access\u2026 this closes by itself.";

// The Uninstall screen.
inline constexpr const char* searchApps = "Search apps";
inline constexpr const char* appsSection = "Apps";
inline constexpr const char* needsAdminSection = "Needs admin: remove in the file manager";
inline constexpr const char* unsupportedSection = "Remove in the file manager";
inline constexpr const char* systemAppsSection = "System apps";
inline constexpr const char* lookingForLeftovers = "Looking for leftovers\u2026";
inline constexpr const char* chooseAnApp = "Choose an app to see what it left behind.";
inline constexpr const char* versionPrefix = "Version ";
// Brings its own spaces: "Version 2.1" and "40 MB" joined by it stand apart on both sides of the
// dot.
inline constexpr const char* captionSeparator = " \u00B7 ";
// A mark is a percent sign and one digit, so the ellipsis right after it stays ordinary text:
// "Notes" gives "Quit Notes" and the ellipsis.
inline constexpr const char* quitApp = "Quit %1\u2026";                   // the app's name
inline constexpr const char* appIsRunning = "%1 is running. Quit it first; Pellum never force-quits.";
inline constexpr const char* movesWhenTicked = "Moves to the Trash when ticked";
inline constexpr const char* systemWideLeftovers = "System-wide: needs admin, Pellum does not change these";
// Goes straight after a name, with the space in front: "Notes" becomes "Notes (the app)".
inline constexpr const char* theAppSuffix = " (the app)";
// The argument has to bring its unit, as the template names none: "40 MB" gives "Selected: about
// 40 MB".
inline constexpr const char* selectedAbout = "Selected: about %1";         // a size
// No noun stands beside the mark, so singular or plural has to be settled in the argument: "1
// item" reads "Move 1 item to Trash", while a bare 3 reads "Move 3 to Trash".
inline constexpr const char* moveCountToTrash = "Move %1 to Trash\u2026";  // a count
inline constexpr const char* quitQuestion = "Quit %1?";
inline constexpr const char* quitExplanation = "This is the same as choosing Quit in the app. It may ask you to save your work.";
inline constexpr const char* quitButton = "Quit";
inline constexpr const char* cancelButton = "Cancel";

// The Journal screen.
inline constexpr const char* journalTitle = "Journal";
inline constexpr const char* exportMenu = "Export";
inline constexpr const char* exportMarkdown = "Markdown\u2026";
inline constexpr const char* exportJson = "JSON\u2026";
inline constexpr const char* journalEmpty = "Nothing has been moved to the Trash by Pellum yet.";
inline constexpr const char* putBackAll = "Put Back All";
inline constexpr const char* putBack = "Put Back";

// The banners after putting back: one entry's (%1 its title, %2 why it did not come back), and a
// session's (%1 how many came back; then %1 that sentence and %2 how many did not).
inline constexpr const char* putBackEntryDone = "Put back: %1";
// The order of the arguments matters: "notes.txt" and "the folder is gone" give "Could not put
// back notes.txt: the folder is gone". If only the title is passed, `filled` leaves "%2" standing
// in the message.
inline constexpr const char* putBackEntryFailed = "Could not put back %1: %2";
// Singular and plural are separate templates because `filled` inserts values but does not change
// words: 1 belongs here, while 0 or 4 belong in `putBackSessionMany`.
inline constexpr const char* putBackSessionOne = "Put back %1 item";
inline constexpr const char* putBackSessionMany = "Put back %1 items";
// Filled in a second step, once the count sentence is made: 4 gives "Put back 4 items", and that
// sentence with 2 gives "Put back 4 items; 2 could not be put back (see the journal)".
inline constexpr const char* putBackSomeFailed = "%1; %2 could not be put back (see the journal)";
// A banner and the note that came with what was put back (the journal could not be written).
inline constexpr const char* putBackNoted = "%1 (%2)";

// The Settings window.
inline constexpr const char* lowDiskSection = "Low-disk alert";
inline constexpr const char* notifyWhenLow = "Notify me when free space is low";
inline constexpr const char* below = "Below";
inline constexpr const char* openAtLogin = "Open Veltrane Pellum at login";
// The 5 is fixed in the sentence and not filled in, so a change to the interval between checks has
// to be made here as well.
inline constexpr const char* lowDiskExplanation =
    "Checks every 5 minutes while Pellum is open, even with its window closed. It only informs; it never deletes anything.";
inline constexpr const char* privacySection = "Privacy";
inline constexpr const char* fullDiskAccessLabel = "Full Disk Access";
inline constexpr const char* granted = "Granted";
inline constexpr const char* notGranted = "Not granted";
inline constexpr const char* journalLabel = "Journal";
inline constexpr const char* privacyExplanation = "Pellum never uploads anything. The journal stays on this computer.";

// The clean-up lists: Large & Old, Tidy and Duplicates.
inline constexpr const char* noneMark = "\u2014";
inline constexpr const char* atLeast = "At least";
inline constexpr const char* notUsedFor = "Not used for";
inline constexpr const char* allKinds = "All kinds";
inline constexpr const char* someKinds = "%1 kinds";
inline constexpr const char* showSystemItems = "Show system items";
inline constexpr const char* showSystemItemsHelp = "Also list large files Pellum can\u2019t move, with where to manage them";
inline constexpr const char* anyAge = "Any age";
inline constexpr const char* nothingMatches = "Nothing matches these filters.";
inline constexpr const char* nameColumn = "Name";
inline constexpr const char* sizeColumn = "Size";
inline constexpr const char* lastUsedColumn = "Last used";
inline constexpr const char* kindColumn = "Kind";
inline constexpr const char* openByColumn = "Open by";
inline constexpr const char* locationColumn = "Location";
// The same text as `captionSeparator`, since upper-case and lower-case digits in an escape mean
// the same character; a change to one does not reach the other.
inline constexpr const char* lastUsedSeparator = " \u00b7 ";
inline constexpr const char* listPicker = "List";
inline constexpr const char* emptyFoldersTab = "Empty folders";
inline constexpr const char* brokenShortcutsTab = "Broken shortcuts";
inline constexpr const char* olderThan = "Older than";
inline constexpr const char* noEmptyFolders = "No empty folders match these filters.";
inline constexpr const char* noBrokenShortcuts = "No broken shortcuts in this scan.";
inline constexpr const char* holdsEmptyFolders = "holds %1 empty folders";
inline constexpr const char* aboutSize = "about %1";
inline constexpr const char* lastModifiedColumn = "Last modified";
inline constexpr const char* pointedAtColumn = "Pointed at";
inline constexpr const char* findDuplicates = "Find Duplicates";
inline constexpr const char* searchAgain = "Search Again";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* groupsFound = "%1 groups";
inline constexpr const char* noDuplicatesFound = "No byte-identical copies found.";
inline constexpr const char* duplicatesStopped = "Stopped before it finished.";
inline constexpr const char* duplicatesIntro = "Compares files in your home folder byte by byte.";
inline constexpr const char* duplicatesLeftOut = "Library, hidden folders, node_modules and the inside of apps are left out.";
// Takes the number of copies first and the size of one second: 3 and "20 MB" read "3 copies" and
// "20 MB each" around the dot. Swapped arguments would be filled in without an error, as both are
// plain text.
inline constexpr const char* copiesEach = "%1 copies \u00b7 %2 each";
inline constexpr const char* inExtraCopies = "about %1 in extra copies";
inline constexpr const char* oneCopyStays = "One copy always stays";
inline constexpr const char* modifiedAt = "Modified %1";
// Files can share blocks on disk, through hard links or copy-on-write clones. Blocks that another
// file still uses are not released when one copy goes, so the text promises no amount.
inline constexpr const char* mayShareStorage = "May share storage; moving it may free less";
inline constexpr const char* suggestedKeep = "Suggested keep";

// The overview.
inline constexpr const char* volumeCardTitle = "This computer\u2019s disk";
inline constexpr const char* volumeUnreadable = "Could not read the disk\u2019s numbers.";
inline constexpr const char* heroUsed = "Used by this volume";
inline constexpr const char* heroFree = "Free right now";
inline constexpr const char* heroAvailable = "Available";
// Some file systems, ext4 among them, hold back part of the free blocks for root. That part counts
// as free although ordinary users cannot write to it, so a free figure can be larger than an
// available one.
inline constexpr const char* rowReserved = "Reserved by the file system";
inline constexpr const char* rowReservedNote = "Only the administrator can use this space.";
inline constexpr const char* rowTrash = "In the Trash";
// Moving a file to a Trash folder on the same file system only renames it; its blocks stay in use
// until the file is deleted there.
inline constexpr const char* rowTrashNote = "Disk space returns when you empty the Trash.";
inline constexpr const char* unknownFigure = "\u2014";
inline constexpr const char* openTrash = "Open Trash";
inline constexpr const char* biggestOnDisk = "Biggest folders on this disk";
inline constexpr const char* biggestIn = "Biggest items in ";
inline constexpr const char* itemsSeparator = " items \u00b7 ";
inline constexpr const char* scanCancelledPartial = "Scan cancelled \u2014 partial";
// The pieces from here to `notMeasuredUnreadable` form one line with figures between them. With
// 300 GB, 400 GB, 100 GB and 12 it reads "Measured 300 GB of 400 GB used. Not measured: 100 GB
// (snapshots, system and hidden data; 12 items could not be read)."
inline constexpr const char* measuredPrefix = "Measured ";
inline constexpr const char* measuredOf = " of ";
inline constexpr const char* measuredUsed = " used. ";
inline constexpr const char* notMeasuredPrefix = "Not measured: ";
// Opens a bracket that `notMeasuredUnreadable` closes. `notMeasuredStopped` opens the same
// bracket, so one of the two goes before the count, not both.
inline constexpr const char* notMeasuredReasons = " (snapshots, system and hidden data; ";
inline constexpr const char* notMeasuredStopped = " (the scan was stopped before the end; ";
inline constexpr const char* notMeasuredUnreadable = " items could not be read).";
inline constexpr const char* openTheMap = "Open the Map";
inline constexpr const char* glimmetPrompt = "Developer caches (Xcode, npm, Docker)?";
inline constexpr const char* openGlimmet = "Open Veltrane Glimmet";

// The confirmation sheet; %1 is the count.
inline constexpr const char* confirmTitleOne = "Move %1 item to the Trash?";
inline constexpr const char* confirmTitleMany = "Move %1 items to the Trash?";
// The first literal ends with a space because the second is attached to it directly; without that
// space the text would read "isskipped".
inline constexpr const char* confirmExplanation =
    "Each item is measured again and checked right before it moves. Anything in use or changed since the scan is "
    "skipped. You can put everything back from the Journal.";
inline constexpr const char* aboutPrefix = "about ";
inline constexpr const char* keepingPrefix = "Keeping: ";
inline constexpr const char* totalPrefix = "Total: about ";
// Has no ellipsis, unlike `moveCountToTrash`: by desktop custom an ellipsis announces a further
// question, and this label belongs to the confirmation itself.
inline constexpr const char* confirmMoveCount = "Move %1 to Trash";

// The deletion report; %1 is the count.
inline constexpr const char* journalFailedWarning =
    "The session stopped: the journal could not be written (is the disk full?). Nothing else was moved.";
inline constexpr const char* cancelledLine = "Stopped before every item ran.";
// The count is written out, so there is no mark to fill. For 2 or more, `uncheckedProcessesLine`
// has the plural words and takes the number as %1.
inline constexpr const char* uncheckedProcessLine =
    "Pellum could not check 1 system process for open files; the system does not let Pellum read it.";
inline constexpr const char* uncheckedProcessesLine =
    "Pellum could not check %1 system processes for open files; the system does not let Pellum read them.";
// Gives no number, since processes that the system does not show cannot be counted.
inline constexpr const char* uncheckedOutsideSandboxLine =
    "Pellum could not check the processes outside its sandbox for open files; the system does not show them to "
    "Pellum.";
inline constexpr const char* mismatchWarning =
    "The session stopped: an item in the Trash did not match the approved item. Check the Trash.";
inline constexpr const char* movedSection = "Moved to Trash";
inline constexpr const char* skippedSection = "Skipped";
inline constexpr const char* putBackAllFromSession = "Put Back All from This Session";
inline constexpr const char* done = "Done";

} // namespace VeltraneOrlet::Texts
