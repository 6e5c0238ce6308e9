// Exports through a desktop whose save chooser answers what the test says, into a temporary
// folder.

#include "VeltraneOrlet/model/Exporter.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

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

// A desktop whose chooser records the suggested names and answers `answer` (or cancels), and
// whose alerts are recorded.
struct SaveDesktop {
    OrletTest::TempDir folder;
    std::vector<std::string> suggested;
    std::vector<std::string> alerts;
    std::optional<std::string> answer;
    system_clock::time_point now;
    AppEnvironment environment;

    SaveDesktop()
    {
        environment.desktop.chooseSavePath = [this](const std::string& name) {
            suggested.push_back(name);
            return answer;
        };
        environment.desktop.alert = [this](const std::string& title, const std::string& message) {
            alerts.push_back(title + " / " + message);
        };
        environment.now = [this] { return now; };
    }
};

OrletCore::DeletionReport report(system_clock::time_point finished)
{
    OrletCore::DeletionReport made{.sessionID = "S1", .startedAt = finished - 5s, .finishedAt = finished};
    made.moved = {{"Holiday.mov", "/home/user/Movies/Holiday.mov", 2'500'000'000, std::nullopt}};
    made.skipped = {{"Tool.app", "/Applications/Tool.app", "Needs admin: remove it in Finder"}};
    return made;
}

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

TEST(Exporter, NamesCarryTheUtcDayAndTheFormatsExtension)
{
    SaveDesktop desktop; // cancels every time: nothing is written
    // 23:30 in New York on the 17th is already the 18th at Greenwich.
    const auto lateEvening = sys_days{2026y / December / 18} + 4h + 30min;
    Exporter::exportReport(desktop.environment, report(lateEvening), Format::markdown);
    Exporter::exportReport(desktop.environment, report(lateEvening), Format::json);
    const system_clock::time_point day = sys_days{2026y / December / 18};
    for (const system_clock::time_point moment : {day + 1s, day + 23h + 59min}) {
        desktop.now = moment;
        Exporter::exportJournal(desktop.environment, entries(), Format::json);
    }
    desktop.now = sys_days{2027y / January / 1};
    Exporter::exportJournal(desktop.environment, {}, Format::markdown);

    EXPECT_THAT(desktop.suggested,
                ElementsAre("orlet-report-2026-12-18.md", "orlet-report-2026-12-18.json", "orlet-journal-2026-12-18.json",
                            "orlet-journal-2026-12-18.json", "orlet-journal-2027-01-01.md"));
    EXPECT_THAT(desktop.alerts, IsEmpty()) << "cancelling shows nothing";
    EXPECT_TRUE(fs::is_empty(desktop.folder.path()));
}

TEST(Exporter, WritesWhatTheRendererMakesReplacingAnEarlierFileWhole)
{
    SaveDesktop desktop;
    const auto finished = sys_days{2026y / December / 18} + 9h;
    const std::string path = desktop.folder / "report.md";
    desktop.folder.writeFile("report.md", std::string(100'000, 'o')); // longer than the export
    desktop.answer = path;

    Exporter::exportReport(desktop.environment, report(finished), Format::markdown);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(report(finished)));
    Exporter::exportReport(desktop.environment, report(finished), Format::json);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::json(report(finished)).value());
    Exporter::exportJournal(desktop.environment, entries(), Format::markdown);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(entries()));
    EXPECT_THAT(OrletTest::readFile(path), HasSubstr("Holiday.mov"));
    Exporter::exportJournal(desktop.environment, entries(), Format::json);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::json(entries()).value());
    Exporter::exportJournal(desktop.environment, {}, Format::markdown);
    EXPECT_EQ(OrletTest::readFile(path), OrletCore::ReportRenderer::markdown(std::vector<OrletCore::JournalEntry>{}))
        << "an empty journal still exports";
    EXPECT_THAT(desktop.alerts, IsEmpty());
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop.folder.path()), fs::directory_iterator()), 1)
        << "nothing left aside";
}

TEST(Exporter, AFailedWriteIsShownWithItsReason)
{
    SaveDesktop desktop;
    const auto finished = sys_days{2026y / December / 18} + 9h;
    desktop.answer = desktop.folder / "missing/report.md";
    Exporter::exportReport(desktop.environment, report(finished), Format::markdown);
    desktop.answer = desktop.folder.makeFolder("taken.json"); // a folder where the file would go
    Exporter::exportJournal(desktop.environment, entries(), Format::json);

    ASSERT_EQ(desktop.alerts.size(), 2u);
    EXPECT_THAT(desktop.alerts[0], ::testing::StartsWith("Export Failed / Could not save " + desktop.folder.path() +
                                                         "/missing/report.md: "));
    EXPECT_THAT(desktop.alerts[1], ::testing::StartsWith("Export Failed / Could not save " + desktop.folder.path() +
                                                         "/taken.json: "));
    for (const std::string& alert : desktop.alerts) EXPECT_GT(alert.size(), alert.find(": ") + 2) << "with a reason";
    EXPECT_FALSE(fs::exists(desktop.folder / "missing"));
    EXPECT_TRUE(fs::is_directory(desktop.folder / "taken.json"));
}

} // namespace
} // namespace VeltraneOrlet
