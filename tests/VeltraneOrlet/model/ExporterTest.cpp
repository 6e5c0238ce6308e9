// Exports through a desktop whose save chooser answers what the test says, into a temporary
// folder.

#include "VeltraneOrlet/model/Exporter.hpp"

#include "tests/VeltraneOrlet/support/FakeDesktop.hpp"

#include "OrletCore/deletion/ReportRenderer.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Format = Exporter::Format;

// The recording desktop, whose save chooser answers the paths the test queues (none left: the
// user cancelled), and a clock the test sets.
struct Saves {
    // Each Saves has a folder of its own, so a test can count the files in it to see what an
    // export left behind.
    OrletTest::TempDir folder;
    VeltraneOrletTest::FakeDesktop desktop;
    system_clock::time_point now;
    AppEnvironment environment;

    Saves()
    {
        environment.desktop = desktop.make();
        // The clock reads `now` through `this`, so a test can change the time between exports. It
        // also means that a Saves must stay where it was made: a copy's environment would read the
        // time of the first one.
        environment.now = [this] { return now; };
    }

    // Each chooser call uses up one path, so a test that exports several times to the same file
    // has to queue it as many times.
    void answer(const std::string& path, int times = 1)
    {
        for (int i = 0; i < times; ++i) desktop.log->savePaths.push_back(path);
    }
    std::vector<std::string> suggested() const { return desktop.log->of("chooseSavePath"); }
    std::vector<std::string> alerts() const { return desktop.log->of("alert"); }
};

// Everything follows from `finished`, so two calls with the same time give equal reports. The
// tests rely on this when they export one and render another to compare with.
OrletCore::DeletionReport report(system_clock::time_point finished)
{
    OrletCore::DeletionReport made{.sessionID = "S1", .startedAt = finished - 5s, .finishedAt = finished};
    made.moved = {{"Holiday.mov", "/home/user/Movies/Holiday.mov", 2'500'000'000, std::nullopt}};
    made.skipped = {{"Tool.app", "/Applications/Tool.app", "Needs admin: remove it in the file manager"}};
    return made;
}

// One entry with a fixed time, made anew on each call, so exported and expected journals have the
// same content.
std::vector<OrletCore::JournalEntry> entries()
{
    OrletCore::JournalEntry entry;
    entry.id = "E1";
    entry.sessionID = "S1";
    entry.time = sys_days{2026y / December / 18} + 10h;
    entry.title = "Holiday.mov";
    entry.originalPath = "/home/user/Movies/Holiday.mov";
    entry.bytes = 2'500'000'000;
    return {entry};
}

// A report is named after the day it finished, a journal after the current day, both counted in
// UTC.
TEST(Exporter, NamesCarryTheUtcDayAndTheFormatsExtension)
{
    Saves saves; // cancels every time: nothing is written
    // 23:30 in New York on the 17th is already the 18th at Greenwich.
    const auto lateEvening = sys_days{2026y / December / 18} + 4h + 30min;
    // The clock has not been set yet and stands at the epoch. A report named after it instead of
    // its own finishing time would carry 1970-01-01 and fail below.
    Exporter::exportReport(saves.environment, report(lateEvening), Format::markdown);
    Exporter::exportReport(saves.environment, report(lateEvening), Format::json);
    const system_clock::time_point day = sys_days{2026y / December / 18};
    // One second after midnight and one minute before the next: a name made from local time would
    // slip to the 17th west of Greenwich or to the 19th east of it.
    for (const system_clock::time_point moment : {day + 1s, day + 23h + 59min}) {
        saves.now = moment;
        Exporter::exportJournal(saves.environment, OrletCore::JournalRecords(entries()), Format::json);
    }
    saves.now = sys_days{2027y / January / 1};
    // The empty journal still gets a name, and the first of January shows the month and day padded
    // to two digits.
    Exporter::exportJournal(saves.environment, {}, Format::markdown);

    EXPECT_THAT(saves.suggested(),
                ElementsAre("orlet-report-2026-12-18.md", "orlet-report-2026-12-18.json", "orlet-journal-2026-12-18.json",
                            "orlet-journal-2026-12-18.json", "orlet-journal-2027-01-01.md"));
    EXPECT_THAT(saves.alerts(), IsEmpty()) << "cancelling shows nothing";
    EXPECT_TRUE(fs::is_empty(saves.folder.path()));
}

// Five exports go to one path, each over the result of the one before, so any left-over bytes
// would show as a difference.
TEST(Exporter, WritesWhatTheRendererMakesReplacingAnEarlierFileWhole)
{
    Saves saves;
    const auto finished = sys_days{2026y / December / 18} + 9h;
    const std::string path = saves.folder / "report.md";
    saves.folder.writeFile("report.md", std::string(100'000, 'o')); // longer than the export
    saves.answer(path, 5);

    Exporter::exportReport(saves.environment, report(finished), Format::markdown);
    // The expected text comes from the renderer itself. This checks that the exporter picks the
    // right rendering and writes it unchanged, not what the rendering looks like.
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(report(finished)));
    Exporter::exportReport(saves.environment, report(finished), Format::json);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::json(report(finished)).value());
    Exporter::exportJournal(saves.environment, OrletCore::JournalRecords(entries()), Format::markdown);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(entries()));
    // The comparisons above would also hold if both sides were empty; this shows that the entry
    // really reaches the file.
    EXPECT_THAT(OrletTest::readFile(path), HasSubstr("Holiday.mov"));
    Exporter::exportJournal(saves.environment, OrletCore::JournalRecords(entries()), Format::json);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::json(entries()).value());
    Exporter::exportJournal(saves.environment, {}, Format::markdown);
    // The vector's type is spelled out because markdown() takes reports as well as entries, and
    // bare braces would not say which is meant.
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(std::vector<OrletCore::JournalEntry>{}))
        << "an empty journal still exports";
    EXPECT_THAT(saves.alerts(), IsEmpty());
    // Counting the folder's entries shows that the five exports left no temporary file beside the
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(saves.folder.path()), fs::directory_iterator()), 1)
        << "nothing left aside";
}

// Two different failures, a parent folder that does not exist and a folder in the file's place,
// must each give one alert that names the chosen path.
TEST(Exporter, AFailedWriteIsShownWithItsReason)
{
    Saves saves;
    const auto finished = sys_days{2026y / December / 18} + 9h;
    saves.answer(saves.folder / "missing/report.md");
    Exporter::exportReport(saves.environment, report(finished), Format::markdown);
    saves.answer(saves.folder.makeFolder("taken.json")); // a folder where the file would go
    Exporter::exportJournal(saves.environment, OrletCore::JournalRecords(entries()), Format::json);

    const std::vector<std::string> alerts = saves.alerts();
    ASSERT_EQ(alerts.size(), 2u);
    // Only the beginning is compared, since the reason after the colon is worded by the system.
    EXPECT_THAT(alerts[0], ::testing::StartsWith("Export Failed / Could not save " + saves.folder.path() +
                                                         "/missing/report.md: "));
    EXPECT_THAT(alerts[1], ::testing::StartsWith("Export Failed / Could not save " + saves.folder.path() +
                                                         "/taken.json: "));
    // find() gives the colon's position and 2 skips it and the space, so a longer alert has at
    // least one character of reason.
    for (const std::string& alert : alerts) EXPECT_GT(alert.size(), alert.find(": ") + 2) << "with a reason";
    // A failed export neither creates the missing parent nor removes the folder that was in its
    // way.
    EXPECT_FALSE(fs::exists(saves.folder / "missing"));
    EXPECT_TRUE(fs::is_directory(saves.folder / "taken.json"));
}

} // namespace
} // namespace VeltraneOrlet
