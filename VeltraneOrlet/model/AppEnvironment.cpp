/*
 * Wires the real services into the structs of replaceable functions that the model is built from.
 * AppEnvironment::live() gathers the folders, launch options, preferences and core services, while
 * CoreServices::live() wraps the core library's calls in lambdas. Preferences come either from an
 * INI file or from a map in memory, behind the same read and write pair, so the model cannot tell
 * which one it has. The state behind such a pair is shared by all copies of the struct.
 */
#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/paths/FullDiskAccess.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/AppDataFolder.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/platform/ProcessEnd.hpp"
#include "OrletCore/platform/TrashFolder.hpp"
#include "OrletCore/platform/WriteAccess.hpp"
#include "OrletCore/uninstall/AppInventory.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <map>

namespace VeltraneOrlet {
namespace {

// Decodes UTF-8 by explicit length, so the text does not stop at an embedded null character.
QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Uses Qt's own file-name decoding, the counterpart of the encodeName call in Preferences::live().
QString localPath(const std::string& bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace

CoreServices CoreServices::live()
{
    CoreServices core;
    core.dataVolumePath = [] { return OrletCore::VolumeInfo::dataVolumePath(); };
    core.readVolume = [](const std::string& path) { return OrletCore::VolumeInfo::read(path); };
    core.fullDiskAccess = [](const std::string& home) { return OrletCore::FullDiskAccess::isGranted(home); };
    core.measure = [](const std::string& path, std::int64_t workers) {
        return OrletCore::TreeScanner::measure(path, workers);
    };
    // A plain file answers false even when it can be read, since only a folder can be walked.
    // Links are followed.
    core.isReadable = [](const std::string& path) {
        const QFileInfo info(text(path));
        return info.isDir() && info.isReadable();
    };
    // Both parts are needed: the status must have failed, and with an error that counts as
    // missing. Other failures answer false, so AppModel::refreshVolume() goes on to its
    // readability test instead of reporting a Trash of 0 bytes.
    core.isMissing = [](const std::string& path) {
        const auto status = OrletCore::platform::pathStatus(path, true);
        return !status && OrletCore::platform::isMissing(status.error());
    };
    core.isWritable = [](const std::string& path) { return OrletCore::platform::isWritable(path); };
    core.scan = [](std::string root, std::shared_ptr<const OrletCore::ScanCancellation> cancellation,
                   ScanProgressHandler progress, ScanCompletion completion) {
        OrletCore::TreeScanner::scanInBackground(std::move(root), std::nullopt, std::move(cancellation),
                                                 std::move(progress), std::move(completion));
    };
    core.openFileSnapshot = [](std::int32_t excluding) { return OrletCore::InUseChecker::openFileSnapshot(excluding); };
    core.canonical = [](const std::string& path) { return OrletCore::PathCanonicalizer::shared().canonical(path); };
    core.largeOld = [](const OrletCore::LargeOldQuery& query, const OrletCore::FileTree& tree,
                       const OrletCore::SafetyPolicy& policy, std::chrono::system_clock::time_point now,
                       const OrletCore::InUseChecker::OpenFiles& openFiles) {
        return query.run(tree, policy, now, openFiles);
    };
    core.emptyFolders = [](const OrletCore::EmptyFolderFinder& finder, const OrletCore::FileTree& tree,
                           const std::string& home, const OrletCore::SafetyPolicy& policy) {
        return finder.run(tree, home, policy);
    };
    core.brokenShortcuts = [](const OrletCore::FileTree& tree, const std::string& home,
                              const OrletCore::SafetyPolicy& policy) {
        return OrletCore::BrokenShortcutFinder().run(tree, home, policy);
    };
    core.duplicates = [](std::uint64_t minimumBytes, const OrletCore::FileTree& tree, const std::string& home,
                         const OrletCore::DuplicateFinder::Progress& progress,
                         const OrletCore::DuplicateFinder::IsCancelled& isCancelled) {
        // A finder is made for each call because the size threshold belongs to the finder, not to
        // its run.
        return OrletCore::DuplicateFinder(minimumBytes).run(tree, home, progress, isCancelled);
    };
    core.installedApps = [](const std::vector<std::string>& folders) { return OrletCore::AppInventory::scan(folders); };
    core.planUninstall = [](const OrletCore::InstalledApp& app, const std::vector<OrletCore::InstalledApp>& others,
                            const OrletCore::LeftoverMatcher& matcher, const OrletCore::SafetyPolicy& policy) {
        // No operations are passed, so the plan uses the defaults of make, unlike the dry run,
        // which supplies its own.
        return OrletCore::UninstallPlan::make(app, others, matcher, policy);
    };
    // The writability test is copied into the lambda here, so isWritable must be assigned before
    // this line, or the policies would receive an empty function. Replacing core.isWritable
    // afterwards does not change the policies made here; makePolicy has to be replaced as well.
    core.makePolicy = [isWritable = core.isWritable](const std::string& home) {
        OrletCore::SafetyPolicy::Settings settings;
        settings.home = home; // the default application folders, system roots and canonicaliser
        OrletCore::SafetyPolicy::Operations operations = OrletCore::SafetyPolicy::Operations::live();
        operations.isWritable = isWritable;
        return OrletCore::SafetyPolicy(std::move(settings), std::move(operations));
    };
    core.makeSession = [](OrletCore::Trasher trasher) {
        return std::make_unique<OrletCore::DeletionSession>(std::move(trasher));
    };
    // Copies of this struct share these two objects, which live as long as some copy or user still
    // holds them.
    core.trash = std::make_shared<OrletCore::LiveTrash>();
    core.restore = std::make_shared<OrletCore::LiveRestore>();
    return core;
}

Preferences Preferences::live()
{
    // The generic location does not include an application name, so the path does not depend on
    // the name the Qt application object is given.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return iniFile(QFile::encodeName(config).toStdString() + "/Veltrane/Pellum.ini");
}

Preferences Preferences::iniFile(const std::string& path)
{
    // Look before the settings open the file: opening a FIFO waits for a writer that never comes.
    // Links are followed, as the settings follow them.
    const QString file = localPath(path);
    // A path with nothing at it passes this test, so a first launch gets a real store, whose file
    // is created by the first write.
    if (const QFileInfo info(file); info.exists() && !info.isFile()) return inMemory();
    // Main thread only, as the model that reads and writes it.
    const auto store = std::make_shared<QSettings>(file, QSettings::IniFormat);
    Preferences preferences;
    // Both lambdas hold the same store, which lives as long as one of them does.
    preferences.read = [store](const std::string& key) -> std::optional<std::string> {
        const QVariant value = store->value(text(key));
        // An absent key gives an invalid value. A hand-edited entry with unquoted commas, such as
        // a,b, is read by Qt as a list rather than a string, and it also answers nothing.
        if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString().toStdString();
    };
    preferences.write = [store](const std::string& key, const std::string& value) {
        store->setValue(text(key), text(value));
        // Writes to disk at once. The process ends without running destructors, so a change left
        // for the store's destructor to save could be lost.
        store->sync();
    };
    return preferences;
}

Preferences Preferences::inMemory()
{
    // The map is shared, so a value written through one copy of the preferences is read back
    // through another. Each call of inMemory() starts a separate map.
    const auto values = std::make_shared<std::map<std::string, std::string>>();
    Preferences preferences;
    preferences.read = [values](const std::string& key) -> std::optional<std::string> {
        const auto found = values->find(key);
        if (found == values->end()) return std::nullopt;
        return found->second;
    };
    preferences.write = [values](const std::string& key, const std::string& value) { (*values)[key] = value; };
    return preferences;
}

AppEnvironment AppEnvironment::live()
{
    AppEnvironment environment;
    environment.home = OrletCore::platform::homeFolder();
    environment.journalPath = OrletCore::JournalStore::defaultURL();
    // Derived from the home folder, which must therefore be set first. This is the Trash's base
    // folder; AppModel::openTrash() appends "/files" to reach the items.
    environment.trashFolder = OrletCore::platform::TrashFolder::ofHome(environment.home).base;
    environment.options = LaunchOptions::current();
    environment.preferences = Preferences::live();
    environment.core = CoreServices::live();
    // With these functions empty, AppModel's wrappers do nothing, or answer false or no value,
    // because they test each function before calling it.
    environment.desktop = {};
    // No destructor runs under worker threads that are still busy.
    environment.unattended.exit = [](int status) { OrletCore::platform::ProcessEnd::now(status); };
    environment.notifications = Notifier::Operations::live();
    environment.loginItem = LoginItem::live();
    // A function rather than a stored moment, so each call reads the clock anew.
    environment.now = [] { return std::chrono::system_clock::now(); };
    return environment;
}

} // namespace VeltraneOrlet
