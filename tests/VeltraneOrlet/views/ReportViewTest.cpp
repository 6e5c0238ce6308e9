/*
 * Tests the sheet that tells the user how a deletion session ended: its texts, its list of moved
 * and skipped entries, its buttons and its export to Markdown and JSON. The Report fixture puts a
 * report into a model built on fakes, then shows a ReportView over that same model and report. The
 * tests read the widgets back by text or object name, click them, and check both whether the sheet
 * is still visible and whether the model still holds its last report, which closing the sheet
 * clears. The picture test asks only that saving a snapshot gives a non-empty result.
 */
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {
using OrletCore::DeletionReport;
using VeltraneOrlet::AppModel;
using VeltraneOrlet::ReportView;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::waitUntil;
namespace Widgets = VeltraneOrletTest::Widgets;

// The base report of these tests, returned by value, so a test can clear its entries or set flags
// on its own copy without touching another test.
DeletionReport movedAndSkipped()
{
    DeletionReport report;
    report.sessionID = "6F1C2B3A-0000-4000-8000-000000000001";
    // 1'800'000'000 seconds after the epoch is 2027-01-15 08:00 UTC, the date in the export names
    // expected below. At that hour the local date is the 15th in time zones from UTC-8 to UTC+14.
    report.finishedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    // The first name holds tags, a bare ampersand and a ready-made entity, so a view that read it
    // as rich text or decoded it would fail the comparisons. The two sizes add up to 1'502'000'000
    // bytes, which the headline rounds to 1.5 GB in decimal units.
    report.moved = {{"<b>Tom & Jerry<br>&amp; co.mov", "/h/<b>Tom & Jerry<br>&amp; co.mov", 1'500'000'000, std::nullopt},
                    {"Caches", "/h/Library/Caches/x", 2'000'000, "Rebuilt when needed."}};
    report.skipped = {{"Mail.app", "/h/Applications/Mail.app", "In use by Mail (pid 412)."}};
    return report;
}

// A model of fakes with its last report shown in the sheet.
struct Report {
    // Members are destroyed from the last to the first: the sheet, made over a reference to the
    // model, goes before the model, and the fakes go last. Keep this order when adding members.
    FakeEnvironment fake;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ReportView> sheet;

    explicit Report(const DeletionReport& report, const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
    {
        auto environment = fake.make();
        // An empty std::function throws when called, hence the test. The adjustment has to come
        // before the environment is moved into the model on the next line.
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        // The model must hold the report before the sheet is used: the closing tests expect
        // lastReport() to be empty afterwards, which would prove nothing if it had never been set.
        model->setLastReport(report);
        sheet = std::make_unique<ReportView>(*model, report);
        sheet->show();
    }

    // The texts shown, the warnings' symbols left out.
    QStringList shown() const
    {
        QStringList texts = Widgets::shownTexts(*sheet);
        // A null QString compares equal to an empty one, so this drops each text of length zero.
        texts.removeAll(QString());
        return texts;
    }
    QStringList headings() const
    {
        QStringList found;
        const QAbstractItemModel& entries = *sheet->listView()->model();
        // Without a parent index, rowCount() and index() reach only the top level, which holds the
        // section titles. The entries are children of those rows.
        for (int row = 0; row < entries.rowCount(); ++row) found << entries.index(row, 0).data().toString();
        return found;
    }
};

TEST(ReportView, ShowsTheHeadlineSectionsAndWaysBack)
{
    Report r(movedAndSkipped());
    EXPECT_EQ(r.shown(), (QStringList{"Moved to Trash: 1.5 GB (measured just now).",
                                      "Disk space returns when you empty the Trash.", "Open Trash",
                                      "Put Back All from This Session", "Export", "Done"}));
    EXPECT_EQ(r.headings(), (QStringList{"Moved to Trash", "Skipped"}));
    const QAbstractItemModel& entries = *r.sheet->listView()->model();
    // The inner index is the first section, the outer one its first child, so this reads the first
    // moved entry and expects its name unchanged, tags and entity included.
    EXPECT_EQ(entries.index(0, 0, entries.index(0, 0)).data().toString(), "<b>Tom & Jerry<br>&amp; co.mov");
    EXPECT_EQ(r.sheet->width(), 560);
    EXPECT_GE(r.sheet->listView()->height(), ReportView::listMinimumHeight);

    // Skipped everything: nothing moved, so no section of it and nothing to put back.
    DeletionReport skippedOnly = movedAndSkipped();
    skippedOnly.moved.clear();
    Report nothingMoved(skippedOnly);
    EXPECT_EQ(nothingMoved.shown().first(), "Moved to Trash: 0 B (measured just now).");
    EXPECT_EQ(nothingMoved.headings(), QStringList{"Skipped"});
    EXPECT_FALSE(nothingMoved.shown().contains("Put Back All from This Session"));

    // Nothing at all: the list keeps its height.
    Report empty(DeletionReport{});
    EXPECT_TRUE(empty.headings().isEmpty());
    EXPECT_EQ(empty.sheet->listView()->height(), ReportView::listMinimumHeight);
}

TEST(ReportView, WarningsFollowTheSessionsFlagsInTheirOrder)
{
    const QString journal = "The session stopped: the journal could not be written (is the disk full?). Nothing else was moved.";
    const QString cancelled = "Stopped before every item ran.";
    const QString mismatch = "The session stopped: an item in the Trash did not match the approved item. Check the Trash.";
    // Builds the plural wording only. For a count of one the sentence changes in two places,
    // "process" and "it", so that case below spells it out.
    const auto unchecked = [](int n) {
        return QString("Pellum could not check %1 system processes for open files; the system does not let Pellum read them.").arg(n);
    };
    struct Case {
        const char* what;
        bool journalFailed, cancelled, mismatch;
        std::int64_t unchecked;
        QStringList warnings;
    };
    const Case cases[] = {
        {"none", false, false, false, 0, {}},
        {"cancelled alone: the grey line only", false, true, false, 0, {cancelled}},
        {"one process", false, false, false, 1,
         {"Pellum could not check 1 system process for open files; the system does not let Pellum read it."}},
        {"three processes", false, false, false, 3, {unchecked(3)}},
        {"all of them", true, true, true, 3, {journal, cancelled, unchecked(3), mismatch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeletionReport report = movedAndSkipped();
        report.journalFailed = c.journalFailed;
        report.cancelled = c.cancelled;
        report.stoppedForMismatch = c.mismatch;
        report.uncheckedProcesses = c.unchecked;
        Report r(report);
        QStringList shown = r.shown();
        // Six texts are there without warnings: two lines above them and four buttons below. With
        // all four warnings shown() has 10 entries and mid(2, 4) keeps just the warnings; with
        // none it has 6 and mid(2, 0) is empty. A new line or button in the sheet changes these
        // numbers.
        shown = shown.mid(2, shown.size() - 2 - 4); // between the trash note and the buttons
        EXPECT_EQ(shown, c.warnings);
        // The row must be absent, not merely hidden, when its flag is off: the lookup by object
        // name has to return null.
        EXPECT_EQ(Widgets::byName<QWidget>(*r.sheet, "journalFailed") != nullptr, c.journalFailed);
        EXPECT_EQ(Widgets::byName<QWidget>(*r.sheet, "stoppedForMismatch") != nullptr, c.mismatch);
    }
}

// A session run in a sandbox of its own says that it could not look at the processes outside it,
// also where it counted no process it could not read.
TEST(ReportView, SaysThatProcessesOutsideTheSandboxWentUnchecked)
{
    DeletionReport report = movedAndSkipped();
    report.uncheckedOutsideSandbox = true;
    Report r(report);
    EXPECT_TRUE(r.shown().contains(
        "Pellum could not check the processes outside its sandbox for open files; the system does not show them to Pellum."));
    EXPECT_NE(Widgets::byName<QWidget>(*r.sheet, "uncheckedOutsideSandbox"), nullptr);
    // The sandbox flag and the process count have a row each. The count is zero here, so only the
    // sandbox row may exist.
    EXPECT_EQ(Widgets::byName<QWidget>(*r.sheet, "uncheckedProcesses"), nullptr);
    Report without(movedAndSkipped());
    EXPECT_EQ(Widgets::byName<QWidget>(*without.sheet, "uncheckedOutsideSandbox"), nullptr);
}

TEST(ReportView, DoneAndReturnCloseOpenTrashKeepsItOpen)
{
    // Both ways of closing get a fresh sheet and model, as the first one leaves the sheet hidden
    // and the last report cleared.
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "Return" : "Done");
        Report r(movedAndSkipped());
        Widgets::click(Widgets::button(*r.sheet, "Open Trash"));
        EXPECT_TRUE(r.sheet->isVisible());
        EXPECT_EQ(r.fake.desktop.log->of("openTrash").size(), 1u);
        if (key) QTest::keyClick(r.sheet.get(), Qt::Key_Return);
        else Widgets::click(Widgets::button(*r.sheet, "Done"));
        EXPECT_FALSE(r.sheet->isVisible());
        EXPECT_FALSE(r.model->lastReport().has_value());
    }
}

TEST(ReportView, PutBackAllAsksTheModelAndCloses)
{
    Report r(movedAndSkipped());
    Widgets::click(Widgets::button(*r.sheet, "Put Back All from This Session"));
    EXPECT_FALSE(r.sheet->isVisible());
    EXPECT_FALSE(r.model->lastReport().has_value());
    // Nothing of this session is in the journal: nothing came back, and the banner says so.
    EXPECT_EQ(r.model->putBackMessage(), "Put back 0 items");
}

TEST(ReportView, ExportsThroughTheSavePathTheUserChose)
{
    OrletTest::TempDir folder;
    // Shared pointers, because the lambda is copied into the environment that the model takes
    // over. The test can still fill in the answers after the sheet is made and read the names
    // asked for.
    auto answers = std::make_shared<std::vector<std::optional<std::string>>>();
    auto asked = std::make_shared<std::vector<std::string>>();
    Report r(movedAndSkipped(), [&](VeltraneOrlet::AppEnvironment& environment) {
        environment.desktop.chooseSavePath = [answers, asked](const std::string& name) {
            asked->push_back(name);
            // Answers are used up from the front, one for each dialog. front() on an empty vector
            // is undefined, so a test must supply at least as many answers as it triggers exports.
            const std::optional<std::string> answer = answers->front();
            answers->erase(answers->begin());
            return answer;
        };
    });
    QMenu* menu = Widgets::byName<QPushButton>(*r.sheet, "export")->menu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Markdown\u2026", "JSON\u2026"}));

    *answers = {folder / "report.md", folder / "report.json", std::nullopt};
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    menu->actions()[0]->trigger(); // cancelled: nothing written
    EXPECT_EQ(*asked, (std::vector<std::string>{"orlet-report-2027-01-15.md", "orlet-report-2027-01-15.json",
                                                "orlet-report-2027-01-15.md"}));
    // The Markdown file must carry the name exactly as it was given, without escaping or stripping
    // the tags.
    EXPECT_NE(OrletTest::readFile(folder / "report.md").find("<b>Tom & Jerry<br>&amp; co.mov"), std::string::npos);
    EXPECT_NE(OrletTest::readFile(folder / "report.json").find("\"sessionID\""), std::string::npos);
    EXPECT_TRUE(r.sheet->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(r.model->lastReport().has_value());
}

} // namespace

namespace {

TEST(ReportViewPictures, MovedSkippedEveryWarningAndAStoppedSession)
{
    DeletionReport everything = movedAndSkipped();
    everything.journalFailed = true;
    everything.cancelled = true;
    everything.stoppedForMismatch = true;
    everything.uncheckedProcesses = 3;
    everything.skipped.push_back({"A skipped item whose reason is long", "/h/x",
                                  "Changed since the scan \u2014 scan again. It was modified after the scan measured it, "
                                  "so it was left where it is."});
    for (const auto appearance : {VeltraneOrlet::Theme::Appearance::light, VeltraneOrlet::Theme::Appearance::dark}) {
        // Picked before the sheet is made, so that its widgets are built under the appearance
        // being pictured.
        Widgets::Appearance picked(appearance);
        const std::string suffix = appearance == VeltraneOrlet::Theme::Appearance::dark ? "-dark" : "";
        Report r(everything);
        EXPECT_NE(Widgets::saveSnapshot(*r.sheet, "report-every-warning" + suffix), "");
    }

    // A session cancelled after one item: no skipped entries and none of the other flags, so the
    // picture shows the sheet with a single section and a single warning.
    DeletionReport stopped;
    stopped.sessionID = "stopped";
    stopped.cancelled = true;
    stopped.moved = {{"first.iso", "/h/first.iso", 4'700'000'000, std::nullopt}};
    Report r(stopped);
    EXPECT_NE(Widgets::saveSnapshot(*r.sheet, "report-stopped"), "");
}

} // namespace
