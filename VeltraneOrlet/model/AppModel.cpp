#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/paths/BlockingWork.hpp"

#include <algorithm>

namespace VeltraneOrlet {
namespace {

// The sibling developer-cache cleaner.
constexpr const char* glimmetIdentifier = "com.veltrane.glimmet";

constexpr std::int64_t trashMeasureWorkers = 2;

// The saved low-disk settings; absent or unreadable: off, with the default threshold.
OrletCore::LowDiskSettings readLowDiskSettings(const Preferences& preferences)
{
    const std::optional<std::string> saved = preferences.read ? preferences.read(AppModel::lowDiskKey) : std::nullopt;
    if (!saved) return {};
    return OrletCore::LowDiskSettings::decode(*saved).value_or(OrletCore::LowDiskSettings{});
}

} // namespace

AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      home_(environment_.home),
      journal_(std::make_shared<OrletCore::JournalStore>(environment_.journalPath)),
      options_(environment_.options),
      scanRoot_(environment_.core.dataVolumePath()),
      notifier_(environment_.notifications),
      lowDisk_(readLowDiskSettings(environment_.preferences)),
      policy_(environment_.core.makePolicy(home_)),
      session_(environment_.core.makeSession(OrletCore::Trasher(policy_, journal_, environment_.core.trash))),
      putBackService_(std::make_unique<OrletCore::PutBack>(policy_, journal_, environment_.core.restore))
{
    if (options_.openScreen && *options_.openScreen != screen()) setScreen(*options_.openScreen);
    refreshVolume();
    refreshFullDiskAccess();
    loadJournal();
    restartAlertLoop();
}

AppModel::~AppModel() = default; // results still on their way are dropped by their receivers

void AppModel::refreshVolume()
{
    storeVolume(environment_.core.readVolume(environment_.core.dataVolumePath()));

    // Each call measures anew; when two measurements overlap, the newer request's figure stands,
    // whichever finishes last.
    const Latest::Number request = trashMeasurements_.next();
    OrletCore::BlockingWork::run(
        "orlet.trash-size",
        [trash = environment_.trashFolder, core = environment_.core]() -> std::optional<std::uint64_t> {
            if (core.isMissing(trash)) return 0; // nothing was ever moved to it
            if (!core.isReadable(trash)) return std::nullopt;
            return core.measure(trash, trashMeasureWorkers).bytes;
        },
        [receiver = receiver(), request](std::optional<std::uint64_t> bytes) {
            MainThread::post(receiver, [request, bytes](AppModel& model) {
                if (model.trashMeasurements_.isNewest(request)) model.trashBytes_.set(model, bytes);
            });
        });
}

void AppModel::loadJournal()
{
    if (journal_->unreadBytes() <= environment_.quickJournalBytes) {
        readJournal();
        return;
    }
    journalLoading_.set(*this, true);
    const Latest::Number read = journalReads_.next();
    // The read starts once the event loop runs, when the window is up: its work, busy making room
    // for the entries, would otherwise hold up the window's first frame.
    MainThread::post(receiver(), [read](AppModel& model) {
        if (!model.journalReads_.isNewest(read)) return; // read on the main thread meanwhile
        OrletCore::BlockingWork::run(
            "orlet.journal",
            // By this thread alone: decoders side by side would hold up the window's painting.
            [journal = model.journal_] { return journal->records(OrletCore::JournalStore::Readers::one); },
            [receiver = model.receiver(), read](OrletCore::JournalRecords records) {
                MainThread::post(receiver, [read, records = std::move(records)](AppModel& model) {
                    if (!model.journalReads_.isNewest(read)) return; // read again since, and later
                    model.journalEntries_.set(model, records);
                    model.journalLoading_.set(model, false);
                });
            });
    });
}

void AppModel::readJournal()
{
    journalReads_.next(); // a first read still on its way is older than this one
    // While the first read is still going on, this waits for it and then reads what came after.
    journalEntries_.set(*this, journal_->records());
    journalLoading_.set(*this, false);
}

void AppModel::storeVolume(std::optional<OrletCore::VolumeInfo> volume)
{
    volumeReadings_.next(); // a reading still on its way is older than this one
    lastVolumeReading_ = std::chrono::steady_clock::now();
    volume_.set(*this, std::move(volume));
}

void AppModel::rereadVolume()
{
    if (volumeRereadPending_) return;
    const auto wait = std::chrono::duration<double>(environment_.timing.volumeReread);
    if (lastVolumeReading_ && std::chrono::steady_clock::now() - *lastVolumeReading_ < wait) return;
    volumeRereadPending_ = true;
    const Latest::Number reading = volumeReadings_.next();
    OrletCore::BlockingWork::run(
        "orlet.volume",
        [readVolume = environment_.core.readVolume, path = environment_.core.dataVolumePath()] { return readVolume(path); },
        [receiver = receiver(), reading](std::optional<OrletCore::VolumeInfo> volume) {
            MainThread::post(receiver, [reading, volume](AppModel& model) {
                model.volumeRereadPending_ = false;
                if (model.volumeReadings_.isNewest(reading)) model.storeVolume(volume);
            });
        });
}

void AppModel::refreshFullDiskAccess()
{
    const bool granted = environment_.core.fullDiskAccess(home_).value_or(true); // cannot tell: granted
    if (fullDiskAccess() == granted) return;
    fullDiskAccess_.set(*this, granted);
    if (granted && options_.scanPath && scanState() == ScanState::idle) scheduleLaunchScan();
}

void AppModel::scheduleLaunchScan()
{
    // A zero or negative delay still starts the scan as a new event, after the current one.
    MainThread::after(options_.scanDelay, this, [this] { startScan(*options_.scanPath); });
}

void AppModel::openTrash()
{
    if (environment_.desktop.openTrash)
        environment_.desktop.openTrash(environment_.trashFolder + "/files");
}

std::optional<std::string> AppModel::glimmetURL() const
{
    if (!environment_.desktop.applicationURL) return std::nullopt;
    return environment_.desktop.applicationURL(glimmetIdentifier);
}

void AppModel::showAbout()
{
    if (environment_.desktop.showAbout) environment_.desktop.showAbout(Texts::tagline);
}

void AppModel::reveal(const std::string& path) const
{
    if (environment_.desktop.reveal) environment_.desktop.reveal(path);
}

void AppModel::openURL(const std::string& url) const
{
    if (environment_.desktop.openURL) environment_.desktop.openURL(url);
}

std::optional<std::string> AppModel::preference(const std::string& name) const
{
    return environment_.preferences.read ? environment_.preferences.read(name) : std::nullopt;
}

void AppModel::setPreference(const std::string& name, const std::string& value) const
{
    if (environment_.preferences.write) environment_.preferences.write(name, value);
}

bool AppModel::canOpenURL(const std::string& url) const
{
    const Desktop& desktop = environment_.desktop;
    return desktop.canOpenURL && desktop.openURL && desktop.canOpenURL(url);
}

bool AppModel::confirm(const Desktop::Alert& alert) const
{
    return environment_.desktop.confirm && environment_.desktop.confirm(alert);
}

void AppModel::exportReport(const OrletCore::DeletionReport& report, Exporter::Format format) const
{
    Exporter::exportReport(environment_, report, format);
}

void AppModel::exportJournal(Exporter::Format format) const
{
    Exporter::exportJournal(environment_, journalEntries(), format);
}

} // namespace VeltraneOrlet
