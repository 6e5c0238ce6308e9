#pragma once

#include "VeltraneOrlet/model/LaunchOptions.hpp"
#include "VeltraneOrlet/model/LoginItem.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Notifier.hpp"

#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/deletion/TrashOperations.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/finders/BrokenShortcutFinder.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"
#include "OrletCore/finders/EmptyFolderFinder.hpp"
#include "OrletCore/finders/LargeOldQuery.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/journal/RestoreOperations.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/ScanProgress.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "OrletCore/scanning/VolumeInfo.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace VeltraneOrlet {

class Diagnostics;

// What the model calls of the core library. Every field is replaceable; `live()` wires the real
// ones. Functions that run on worker threads are noted.
struct CoreServices {
    using ScanProgressHandler = std::function<void(const OrletCore::ScanProgress&)>;
    using ScanCompletion = std::function<void(OrletCore::ScanResult)>;

    // The data volume's path: the root of a whole-disk scan.
    std::function<std::string()> dataVolumePath;
    // The figures of the volume that holds a path; nothing when it cannot be read.
    std::function<std::optional<OrletCore::VolumeInfo>(const std::string& path)> readVolume;
    // Whether the program may read everything (nothing: cannot tell). Cheap; main thread.
    std::function<std::optional<bool>(const std::string& home)> fullDiskAccess;
    // Sizes a path with the given workers; runs on a worker thread.
    std::function<OrletCore::TreeScanner::Measurement(const std::string& path, std::int64_t workers)> measure;
    // Whether a folder can be read; runs on a worker thread.
    std::function<bool(const std::string& path)> isReadable;
    // Whether nothing is at a path (as opposed to something that cannot be examined); runs on a
    // worker thread.
    std::function<bool(const std::string& path)> isMissing;
    // Whether a path may be written (the safety policy's writability test).
    std::function<bool(const std::string& path)> isWritable;
    // Starts a scan on its own thread and returns at once; progress and completion are called there.
    std::function<void(std::string root, std::shared_ptr<const OrletCore::ScanCancellation> cancellation,
                       ScanProgressHandler progress, ScanCompletion completion)>
        scan;
    // What other processes hold open, leaving out the given process; runs on a worker thread.
    std::function<OrletCore::InUseChecker::OpenFiles(std::int32_t excluding)> openFileSnapshot;
    // A path's real visible form; nothing when it cannot be resolved.
    std::function<std::optional<std::string>(const std::string& path)> canonical;
    // The large-and-old rows of a tree at a moment, given what other processes hold open; runs on
    // a worker thread.
    std::function<std::vector<OrletCore::LargeOldQuery::Row>(
        const OrletCore::LargeOldQuery& query, const OrletCore::FileTree& tree, const OrletCore::SafetyPolicy& policy,
        std::chrono::system_clock::time_point now, const OrletCore::InUseChecker::OpenFiles& openFiles)>
        largeOld;
    // The empty folders of a tree below a home folder; runs on a worker thread.
    std::function<std::vector<OrletCore::EmptyFolderFinder::Row>(
        const OrletCore::EmptyFolderFinder& finder, const OrletCore::FileTree& tree, const std::string& home,
        const OrletCore::SafetyPolicy& policy)>
        emptyFolders;
    // The broken shortcuts of a tree and of the home folder's settings; runs on a worker thread.
    std::function<std::vector<OrletCore::BrokenShortcutFinder::Row>(
        const OrletCore::FileTree& tree, const std::string& home, const OrletCore::SafetyPolicy& policy)>
        brokenShortcuts;
    // The byte-identical files of at least `minimumBytes` inside the canonical home folder; runs on
    // a worker thread, which also receives the progress reports and the cancellation questions.
    std::function<std::vector<OrletCore::DuplicateGroup>(
        std::uint64_t minimumBytes, const OrletCore::FileTree& tree, const std::string& home,
        const OrletCore::DuplicateFinder::Progress& progress, const OrletCore::DuplicateFinder::IsCancelled& isCancelled)>
        duplicates;
    // The applications installed in the given folders; runs on a worker thread.
    std::function<std::vector<OrletCore::InstalledApp>(const std::vector<std::string>& folders)> installedApps;
    // What uninstalling `app` would move; runs on a worker thread.
    std::function<OrletCore::UninstallPlan(const OrletCore::InstalledApp& app,
                                           const std::vector<OrletCore::InstalledApp>& others,
                                           const OrletCore::LeftoverMatcher& matcher,
                                           const OrletCore::SafetyPolicy& policy)>
        planUninstall;
    // The safety policy for a home folder.
    std::function<OrletCore::SafetyPolicy(const std::string& home)> makePolicy;
    // The deletion session around a trasher.
    std::function<std::unique_ptr<OrletCore::DeletionSession>(OrletCore::Trasher trasher)> makeSession;
    std::shared_ptr<const OrletCore::TrashOperations> trash;
    std::shared_ptr<const OrletCore::RestoreOperations> restore;

    static CoreServices live();
};

// What the model asks of the desktop. The model library knows no widgets, so `live()` leaves these
// empty (doing nothing) and the windowed application fills them in.
struct Desktop {
    std::function<void(const std::string& url)> openURL;
    // Shows the Trash, whose items are in the given folder.
    std::function<void(const std::string& trashFiles)> openTrash;
    // A folder the user chose, or nothing when the user cancelled.
    std::function<std::optional<std::string>(const std::string& message)> chooseFolder;
    // The About box, with the application's name, version and a line of credits.
    std::function<void(const std::string& credits)> showAbout;
    // Where an application with the given identifier is installed; nothing when it is not.
    std::function<std::optional<std::string>(const std::string& identifier)> applicationURL;
    // Where to save a file offered under `suggestedName` (its extension names the kind), or
    // nothing when the user cancelled.
    std::function<std::optional<std::string>(const std::string& suggestedName)> chooseSavePath;
    // Tells the user of a failure: a title and a message, shown as plain text; does not wait.
    std::function<void(const std::string& title, const std::string& message)> alert;

    // Shows a file or folder in the file manager, selected.
    std::function<void(const std::string& path)> reveal;
    // Whether this desktop has anything that opens the URL (a settings pane of another platform
    // has none).
    std::function<bool(const std::string& url)> canOpenURL;
    // Asks the user to confirm: true when the confirming button was chosen. All texts are shown
    // as plain text.
    struct Alert {
        std::string message;
        std::string informative;
        std::string confirmButton;
        std::string cancelButton;
    };
    std::function<bool(const Alert& alert)> confirm;
};

// The user's preferences: short texts under names.
struct Preferences {
    std::function<std::optional<std::string>(const std::string& key)> read;
    std::function<void(const std::string& key, const std::string& value)> write;

    // An INI file under the user's configuration folder ($XDG_CONFIG_HOME).
    static Preferences live();
    // The INI file at `path`; a file that cannot be read or parsed holds nothing. When something
    // other than a regular file stands at the path (a FIFO, whose opening would wait for a
    // writer, a folder, a device), the preferences start empty, live in memory and never reach the
    // disk.
    static Preferences iniFile(const std::string& path);
    // Preferences held in memory only, empty at first.
    static Preferences inMemory();
};

// How long the model's waits last, in seconds.
struct Timing {
    double putBackMessage = 4;   // a put-back message stays this long
    double onboardingPoll = 1;   // the access probe's period while access is missing
    double replan = 2;           // re-planning an uninstall after applications quit
    double lowDiskPeriod = 300;  // the low-disk check's period
    double volumeReread = 5;     // the volume is read again on showing at most this often
    // The unattended runs.
    double afterScanPause = 1;       // after a scan, before the shown screen's finder starts
    double finderPoll = 0.2;         // how often they look whether the finders are done
    double snapshotAfterScan = 1.5;  // before the snapshot after a scan, unless "--snapshot-delay" says
    double snapshotWithoutScan = 3;  // before the snapshot of a launch without "--scan", likewise
};

// How an unattended run ends. The windowed application fills in the snapshot; `live()` ends the
// process at once.
struct UnattendedEnds {
    // Writes a picture of the main window (with its open sheet) to a PNG file; false when it could
    // not. Empty: no picture.
    std::function<bool(const std::string& path)> writeSnapshot;
    // Ends the process with a status, waiting for nothing.
    std::function<void(int status)> exit;
};

// Everything the model is built from.
struct AppEnvironment {
    std::string home;          // the user's home folder
    std::string journalPath;   // the journal file
    std::string trashFolder;   // the Trash (its items in "files/")
    LaunchOptions options;
    Preferences preferences;
    CoreServices core;
    Desktop desktop;
    Timing timing;
    // A journal of at most this many bytes is read at start on the main thread, in a few
    // milliseconds; a longer one on a thread of its own, so the window is not held up.
    std::uint64_t quickJournalBytes = 4 << 20;
    UnattendedEnds unattended;
    // The low-disk notification's service and badge, and the login item Settings switches.
    Notifier::Operations notifications;
    LoginItem loginItem;
    std::function<std::chrono::system_clock::time_point()> now;
    // Where results of the model's background work wait for the main thread.
    MainThread::Queue mainThread = MainThread::applicationQueue();
    // The timings collector, present only with "--diagnostics"; it outlives the model. Its
    // watchdog pings the main thread, so the windowed application sets it once its application
    // object exists.
    Diagnostics* diagnostics = nullptr;

    // The real home, journal, Trash, preferences and core services, and this process's launch
    // options; the desktop and the diagnostics are left to the windowed application.
    static AppEnvironment live();
};

} // namespace VeltraneOrlet
