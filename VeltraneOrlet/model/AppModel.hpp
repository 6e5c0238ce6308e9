#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"
#include "VeltraneOrlet/model/Exporter.hpp"
#include "VeltraneOrlet/model/LaunchOptions.hpp"
#include "VeltraneOrlet/model/Latest.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Notifier.hpp"
#include "VeltraneOrlet/model/Observed.hpp"
#include "VeltraneOrlet/model/Screen.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/finders/BrokenShortcutFinder.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"
#include "OrletCore/finders/EmptyFolderFinder.hpp"
#include "OrletCore/finders/LargeOldQuery.hpp"
#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalRecords.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/journal/PutBack.hpp"
#include "OrletCore/lowdisk/LowDiskAlert.hpp"
#include "OrletCore/lowdisk/LowDiskSettings.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/Coverage.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/ScanProgress.hpp"
#include "OrletCore/scanning/VolumeInfo.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QTimer;

namespace VeltraneOrlet {

// The application's one model: it owns the core's services, holds every piece of state that more
// than one view needs, and starts every operation. It lives on the main thread and is touched only
// there; work it starts runs on threads of its own and comes back as queued calls, which are
// dropped when the model is gone.
//
// Each observed property has a getter and a `…Changed()` signal. Its notification rule stands next
// to it below: `onChange` stores an equal value silently; `always` notifies on every assignment
// (values without a meaningful equality: the tree, requests, handles).
class AppModel final : public QObject {
    Q_OBJECT

public:
    enum class ScanState { idle, scanning, done, cancelled };

    // The preference that holds the low-disk settings, as JSON.
    static constexpr const char* lowDiskKey = "lowDiskAlert";

    // A pending request to move items to the Trash: only items that may be moved.
    struct ConfirmRequest {
        std::string id; // a fresh random UUID per request
        std::vector<OrletCore::DeletionItem> items;
    };

    // Builds the services and state in their order, then reads the volume, measures the Trash,
    // probes access (which may schedule the "--scan" scan), loads the journal and starts the
    // low-disk loop when it is on.
    explicit AppModel(AppEnvironment environment, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Constants.
    const std::string& home() const { return home_; }
    const OrletCore::SafetyPolicy& policy() const { return policy_; }
    const OrletCore::JournalStore& journal() const { return *journal_; }
    const LaunchOptions& options() const { return options_; }
    // The data volume's path: the root of a whole-disk scan.
    std::string dataVolumePath() const { return environment_.core.dataVolumePath(); }
    const Timing& timing() const { return environment_.timing; }
    // The timings collector, present only with "--diagnostics".
    Diagnostics* diagnostics() const { return environment_.diagnostics; }
    const LoginItem& loginItem() const { return environment_.loginItem; }

    // Observed state.
    Screen screen() const { return screen_.get(); }
    const std::optional<OrletCore::VolumeInfo>& volume() const { return volume_.get(); }
    const std::optional<std::uint64_t>& trashBytes() const { return trashBytes_.get(); }
    const std::optional<bool>& fullDiskAccess() const { return fullDiskAccess_.get(); }
    ScanState scanState() const { return scanState_.get(); }
    const std::string& scanRoot() const { return scanRoot_.get(); }
    const std::optional<OrletCore::ScanProgress>& progress() const { return progress_.get(); }
    const std::shared_ptr<const OrletCore::FileTree>& tree() const { return tree_.get(); }
    const std::optional<OrletCore::Coverage>& coverage() const { return coverage_.get(); }
    std::int64_t treeVersion() const { return treeVersion_.get(); }
    const std::optional<ConfirmRequest>& confirmRequest() const { return confirmRequest_.get(); }
    bool isDeleting() const { return isDeleting_.get(); }
    const std::optional<std::string>& deletingTitle() const { return deletingTitle_.get(); }
    const std::optional<OrletCore::DeletionReport>& lastReport() const { return lastReport_.get(); }
    // The journal's entries as last read; a view keeps them as long as it shows them.
    const OrletCore::JournalRecords& journalEntries() const { return journalEntries_.get(); }
    // Whether the journal is being read for the first time, on a thread of its own: until then
    // its entries are not known (and read as none).
    bool journalLoading() const { return journalLoading_.get(); }
    const std::optional<std::string>& putBackMessage() const { return putBackMessage_.get(); }
    const OrletCore::LargeOldQuery& largeOldQuery() const { return largeOldQuery_.get(); }
    const std::vector<OrletCore::LargeOldQuery::Row>& largeOldRows() const { return largeOldRows_.get(); }
    bool largeOldRunning() const { return largeOldRunning_.get(); }
    std::uint64_t duplicateMinimumBytes() const { return duplicateMinimumBytes_.get(); }
    const std::vector<OrletCore::DuplicateGroup>& duplicateGroups() const { return duplicateGroups_.get(); }
    const std::optional<OrletCore::DuplicateProgress>& duplicateProgress() const { return duplicateProgress_.get(); }
    bool duplicatesRunning() const { return duplicatesRunning_.get(); }
    bool duplicatesSearched() const { return duplicatesSearched_.get(); }
    // Whether the last search to end was stopped before it had compared everything: its groups are
    // those found by then, and finding none says nothing of the copies there are.
    bool duplicatesStopped() const { return duplicatesStopped_.get(); }
    const OrletCore::EmptyFolderFinder& emptyFolderFinder() const { return emptyFolderFinder_.get(); }
    const std::vector<OrletCore::EmptyFolderFinder::Row>& emptyFolderRows() const { return emptyFolderRows_.get(); }
    const std::vector<OrletCore::BrokenShortcutFinder::Row>& brokenShortcutRows() const
    {
        return brokenShortcutRows_.get();
    }
    bool tidyRunning() const { return tidyRunning_.get(); }
    const std::vector<OrletCore::InstalledApp>& apps() const { return apps_.get(); }
    bool appsLoading() const { return appsLoading_.get(); }
    const std::optional<OrletCore::UninstallPlan>& uninstallPlan() const { return uninstallPlan_.get(); }
    bool uninstallLoading() const { return uninstallLoading_.get(); }
    const OrletCore::LowDiskSettings& lowDisk() const { return lowDisk_.get(); }

    // What the views set.
    void setScreen(Screen screen) { screen_.set(*this, screen); }
    void setConfirmRequest(std::optional<ConfirmRequest> request) { confirmRequest_.set(*this, std::move(request)); }
    void setLastReport(std::optional<OrletCore::DeletionReport> report) { lastReport_.set(*this, std::move(report)); }
    void setPutBackMessage(std::optional<std::string> message) { putBackMessage_.set(*this, std::move(message)); }
    void setLargeOldQuery(OrletCore::LargeOldQuery query) { largeOldQuery_.set(*this, std::move(query)); }
    void setDuplicateMinimumBytes(std::uint64_t bytes) { duplicateMinimumBytes_.set(*this, bytes); }
    void setEmptyFolderFinder(OrletCore::EmptyFolderFinder finder) { emptyFolderFinder_.set(*this, std::move(finder)); }

    // The volume, the Trash and access.
    void refreshVolume();
    // Reads the volume's figures again, on a thread of their own, so that the figures shown keep
    // up with a disk that fills or empties while the program runs. Nothing happens while a reading
    // is on its way or when the model took one in the last `Timing::volumeReread` seconds. The
    // Overview asks when it is shown, the main window when it becomes active.
    void rereadVolume();
    void refreshFullDiskAccess();
    void openTrash();
    // Where the sibling developer-cache cleaner is installed; looked up on every call.
    std::optional<std::string> glimmetURL() const;
    void showAbout();

    // What the views ask of the desktop. Where the desktop lacks an operation, nothing happens and
    // a question is answered no.
    // Shows a file or folder in the file manager, selected.
    void reveal(const std::string& path) const;
    void openURL(const std::string& url) const;
    // Whether something on this desktop opens the URL.
    bool canOpenURL(const std::string& url) const;
    // Asks the user to confirm; true when the confirming button was chosen.
    bool confirm(const Desktop::Alert& alert) const;
    // Saves a report or the journal's entries as a file the user places.
    void exportReport(const OrletCore::DeletionReport& report, Exporter::Format format) const;
    void exportJournal(Exporter::Format format) const;

    // A preference the views keep for themselves (the window's place); nothing where none is kept.
    std::optional<std::string> preference(const std::string& name) const;
    void setPreference(const std::string& name, const std::string& value) const;

    // Scanning.
    // Whether Full Disk Access counts as missing: the launch options do not allow scanning without
    // it and the answer is not exactly "granted" (not yet probed counts as missing).
    bool accessMissing() const { return !options_.allowWithoutFullDiskAccess && fullDiskAccess() != true; }
    // Whether a scan may start now: none runs and access does not count as missing. Every way of
    // starting a scan is enabled by this one rule.
    bool canStartScan() const { return scanState() != ScanState::scanning && !accessMissing(); }
    void startScan(const std::string& root);
    void startWholeDiskScan() { startScan(dataVolumePath()); }
    void chooseFolderAndScan();
    void cancelScan();

    // Unattended runs.
    void scheduleSnapshotWithoutScan();

    // The way back to the model for work that ends later, on any thread: what is posted to it
    // runs on the main thread while the model lives, and is dropped once it has gone.
    MainThread::Receiver<AppModel> receiver() { return {*this, environment_.mainThread}; }

    // Moving to the Trash and putting back.
    void requestTrash(const std::vector<OrletCore::DeletionItem>& items);
    void confirmTrash();
    void cancelDeletion();
    std::set<std::string> restorableIDs() const;
    void putBackEntry(const std::string& id);
    void putBackSession(const std::string& sessionID);

    // The finders.
    void findDuplicates();
    void cancelDuplicates();
    void refreshLargeOld(bool force);
    void refreshTidy(bool force);

    // Uninstalling.
    void loadApps();
    void planUninstall(const OrletCore::InstalledApp& app);

    // The low-disk alert.
    void setLowDiskEnabled(bool enabled);
    void setLowDiskThreshold(std::uint64_t bytes);

signals:
    void screenChanged();
    void volumeChanged();
    void trashBytesChanged();
    void fullDiskAccessChanged();
    void scanStateChanged();
    void scanRootChanged();
    void progressChanged();
    void treeChanged();
    void coverageChanged();
    void treeVersionChanged();
    void cancellationChanged();
    void confirmRequestChanged();
    void isDeletingChanged();
    void deletingTitleChanged();
    void lastReportChanged();
    void journalEntriesChanged();
    void journalLoadingChanged();
    void putBackMessageChanged();
    void deletionCancellationChanged();
    void largeOldQueryChanged();
    void largeOldRowsChanged();
    void largeOldRunningChanged();
    void largeOldVersionChanged();
    void duplicateMinimumBytesChanged();
    void duplicateGroupsChanged();
    void duplicateProgressChanged();
    void duplicatesRunningChanged();
    void duplicatesSearchedChanged();
    void duplicatesStoppedChanged();
    void duplicateCancellationChanged();
    void emptyFolderFinderChanged();
    void emptyFolderRowsChanged();
    void brokenShortcutRowsChanged();
    void tidyRunningChanged();
    void tidyVersionChanged();
    void appsChanged();
    void appsLoadingChanged();
    void uninstallPlanChanged();
    void uninstallLoadingChanged();
    void lowDiskChanged();
    void lowDiskAlertChanged();
    void alertTaskChanged();

private:
    friend struct AppModelTestAccess;

    // The order every change of the tree keeps: the tree, its coverage and the scan's state are
    // set first and the version last. Work keyed to the tree (the map's layouts, the lists'
    // refreshes) listens to the version alone, so when it hears of a new version, everything that
    // version stands for is already in place.
    void bumpTreeVersion() { treeVersion_.set(*this, treeVersion_.get() + 1); }
    void scheduleLaunchScan();
    // The unattended runs: after a scan, the shown screen's finder, then the snapshot and the exit.
    void afterScanQA();
    void snapshotOnceFindersAreDone();
    void endUnattendedRun();
    void restartAlertLoop();
    void saveLowDisk();
    // One check of the low-disk loop numbered `loop`, and the wait before the next; both end
    // without doing anything once another loop has started.
    void checkLowDisk(Latest::Number loop);
    void scheduleLowDiskCheck(Latest::Number loop);
    // How the two lists recomputed from the tree are refreshed, the large-and-old list and the
    // tidy lists: each recipe names the job's thread, its work, its filter and where its rows go,
    // and one kind of job runs both.
    struct LargeOldRefresh;
    struct TidyRefresh;
    template <typename Refresh>
    void refresh(bool force);
    // Moving to the Trash and putting back: what a finished session changes, in its order.
    // A tree without what a session moved, made off the main thread from the tree as it stood
    // when the session started; used only while that is still the model's tree.
    struct EditedTree {
        std::weak_ptr<const OrletCore::FileTree> base;
        std::shared_ptr<const OrletCore::FileTree> edited;
    };
    void finishTrash(OrletCore::DeletionReport report, EditedTree prepared);
    void applyMoves(const OrletCore::DeletionReport& report, EditedTree prepared);
    void pruneDuplicates(const OrletCore::DeletionReport& report);
    // The groups without the copies that went to the Trash: those at a moved path and those
    // inside a moved folder. A group keeps its size and suggestion while two or more of its
    // copies remain, and goes otherwise.
    static std::vector<OrletCore::DuplicateGroup> withoutMovedCopies(std::vector<OrletCore::DuplicateGroup> groups,
                                                                     const std::unordered_set<std::string>& moved);
    void afterPutBack();
    // The journal's first read: on the main thread when the journal is short, else on a thread of
    // its own once the event loop runs, whose entries count unless the journal was read again
    // meanwhile.
    void loadJournal();
    // Reads the journal on the main thread, going on from the last read.
    void readJournal();
    // Every reading of the volume the model takes becomes the stored figures, so what the
    // Overview shows is what the low-disk alert and the coverage were measured against.
    void storeVolume(std::optional<OrletCore::VolumeInfo> volume);

    // Constants, in the order they are built.
    AppEnvironment environment_;
    std::string home_;
    std::shared_ptr<OrletCore::JournalStore> journal_;
    LaunchOptions options_;

    // Observed state and its notification rules.
    Observed<Screen, Notify::onChange, &AppModel::screenChanged> screen_{Screen::overview};
    Observed<std::optional<OrletCore::VolumeInfo>, Notify::onChange, &AppModel::volumeChanged> volume_;
    Observed<std::optional<std::uint64_t>, Notify::onChange, &AppModel::trashBytesChanged> trashBytes_;
    Observed<std::optional<bool>, Notify::onChange, &AppModel::fullDiskAccessChanged> fullDiskAccess_;
    Observed<ScanState, Notify::onChange, &AppModel::scanStateChanged> scanState_{ScanState::idle};
    Observed<std::string, Notify::onChange, &AppModel::scanRootChanged> scanRoot_;
    Observed<std::optional<OrletCore::ScanProgress>, Notify::onChange, &AppModel::progressChanged> progress_;
    Observed<std::shared_ptr<const OrletCore::FileTree>, Notify::always, &AppModel::treeChanged> tree_;
    Observed<std::optional<OrletCore::Coverage>, Notify::onChange, &AppModel::coverageChanged> coverage_;
    Observed<std::int64_t, Notify::onChange, &AppModel::treeVersionChanged> treeVersion_{0}; // each bump changes it
    Observed<std::shared_ptr<OrletCore::ScanCancellation>, Notify::always, &AppModel::cancellationChanged> cancellation_;
    Observed<std::optional<ConfirmRequest>, Notify::always, &AppModel::confirmRequestChanged> confirmRequest_;
    Observed<bool, Notify::onChange, &AppModel::isDeletingChanged> isDeleting_{false};
    Observed<std::optional<std::string>, Notify::onChange, &AppModel::deletingTitleChanged> deletingTitle_;
    Observed<std::optional<OrletCore::DeletionReport>, Notify::onChange, &AppModel::lastReportChanged> lastReport_;
    Observed<OrletCore::JournalRecords, Notify::onChange, &AppModel::journalEntriesChanged> journalEntries_;
    Observed<bool, Notify::onChange, &AppModel::journalLoadingChanged> journalLoading_{false};
    Observed<std::optional<std::string>, Notify::onChange, &AppModel::putBackMessageChanged> putBackMessage_;
    Observed<std::shared_ptr<OrletCore::ScanCancellation>, Notify::always, &AppModel::deletionCancellationChanged>
        deletionCancellation_;
    Observed<OrletCore::LargeOldQuery, Notify::onChange, &AppModel::largeOldQueryChanged> largeOldQuery_;
    Observed<std::vector<OrletCore::LargeOldQuery::Row>, Notify::onChange, &AppModel::largeOldRowsChanged> largeOldRows_;
    Observed<bool, Notify::onChange, &AppModel::largeOldRunningChanged> largeOldRunning_{false};
    Observed<std::int64_t, Notify::onChange, &AppModel::largeOldVersionChanged> largeOldVersion_{-1};
    Observed<std::uint64_t, Notify::onChange, &AppModel::duplicateMinimumBytesChanged> duplicateMinimumBytes_{1'000'000};
    Observed<std::vector<OrletCore::DuplicateGroup>, Notify::onChange, &AppModel::duplicateGroupsChanged> duplicateGroups_;
    Observed<std::optional<OrletCore::DuplicateProgress>, Notify::onChange, &AppModel::duplicateProgressChanged>
        duplicateProgress_;
    Observed<bool, Notify::onChange, &AppModel::duplicatesRunningChanged> duplicatesRunning_{false};
    Observed<bool, Notify::onChange, &AppModel::duplicatesSearchedChanged> duplicatesSearched_{false};
    Observed<bool, Notify::onChange, &AppModel::duplicatesStoppedChanged> duplicatesStopped_{false};
    Observed<std::shared_ptr<OrletCore::ScanCancellation>, Notify::always, &AppModel::duplicateCancellationChanged>
        duplicateCancellation_;
    Observed<OrletCore::EmptyFolderFinder, Notify::always, &AppModel::emptyFolderFinderChanged> emptyFolderFinder_;
    Observed<std::vector<OrletCore::EmptyFolderFinder::Row>, Notify::onChange, &AppModel::emptyFolderRowsChanged>
        emptyFolderRows_;
    Observed<std::vector<OrletCore::BrokenShortcutFinder::Row>, Notify::onChange, &AppModel::brokenShortcutRowsChanged>
        brokenShortcutRows_;
    Observed<bool, Notify::onChange, &AppModel::tidyRunningChanged> tidyRunning_{false};
    Observed<std::int64_t, Notify::onChange, &AppModel::tidyVersionChanged> tidyVersion_{-1};
    Observed<std::vector<OrletCore::InstalledApp>, Notify::onChange, &AppModel::appsChanged> apps_;
    Observed<bool, Notify::onChange, &AppModel::appsLoadingChanged> appsLoading_{false};
    Observed<std::optional<OrletCore::UninstallPlan>, Notify::always, &AppModel::uninstallPlanChanged> uninstallPlan_;
    Observed<bool, Notify::onChange, &AppModel::uninstallLoadingChanged> uninstallLoading_{false};
    Notifier notifier_;
    Observed<OrletCore::LowDiskSettings, Notify::onChange, &AppModel::lowDiskChanged> lowDisk_;
    Observed<OrletCore::LowDiskAlert, Notify::always, &AppModel::lowDiskAlertChanged> lowDiskAlert_;
    Observed<QTimer*, Notify::onChange, &AppModel::alertTaskChanged> alertTask_{nullptr}; // by identity

    // Services built from the state above.
    OrletCore::SafetyPolicy policy_;
    std::unique_ptr<OrletCore::DeletionSession> session_;
    std::unique_ptr<OrletCore::PutBack> putBackService_;

    // What each kind of background work was last asked for; what an older request brings back
    // is dropped (a replaced scan's progress and tree, a replaced session's titles, an older
    // Trash measurement or plan), or, for the two refreshed lists, served once more.
    Latest scans_;
    Latest sessions_;
    Latest trashMeasurements_;
    Latest duplicateSearches_;
    Latest largeOldRequests_;
    Latest tidyRequests_;
    Latest uninstallPlans_;
    Latest journalReads_;
    Latest alertLoops_; // the current low-disk loop; every restart counts on
    // The readings of the volume: a reading taken on another thread is stored only when no
    // reading was stored after it had started.
    Latest volumeReadings_;
    std::optional<std::chrono::steady_clock::time_point> lastVolumeReading_;
    bool volumeRereadPending_ = false;
    // What trash sessions moved while the duplicate search ran: the search began before they
    // ended, so its groups may list those copies and lose them when they arrive.
    std::unordered_set<std::string> movedDuringSearch_;
};

} // namespace VeltraneOrlet
