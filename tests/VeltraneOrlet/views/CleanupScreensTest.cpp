// The Large & Old, Tidy and Duplicates screens over the real model with fake finders: what each
// shows in each state, their filters and the refreshes they ask for, ticking by clicks, and the
// hand-over to the confirmation request.

#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/frame/ScreenFrame.hpp"
#include "VeltraneOrlet/views/lists/Cells.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a screen's content area shows now.
QWidget* content(const QWidget& screen)
{
    // Looks by type through all descendants, so it counts on the content stack being the first
    // stacked widget found. The helpers below ask this page what it is, which tells the state of
    // the screen without asking the model.
    return screen.findChild<QStackedWidget*>()->currentWidget();
}
bool showsScanFirst(const QWidget& screen)
{
    return qobject_cast<ScanFirst*>(content(screen)) != nullptr;
}
QString shownEmptyText(const QWidget& screen)
{
    // Gives an empty string when the page is no plain label, for instance while the table shows.
    // Comparing with an expected text therefore checks the page as well as its words.
    const auto* label = qobject_cast<QLabel*>(content(screen));
    return label ? label->text() : QString();
}
QTreeView* shownTable(const QWidget& screen)
{
    // Null means that the screen shows something other than its list. Fetch the table again after
    // a change of state, since the page may have been switched.
    return qobject_cast<QTreeView*>(content(screen));
}

MoveButton* moveButton(const QWidget& screen)
{
    return W::byName<MoveButton>(screen, QStringLiteral("moveButton"));
}

void choose(const QWidget& screen, const QString& picker, const QString& label)
{
    auto* found = W::byName<Picker>(screen, picker);
    // A failed assertion in a helper leaves the helper alone; the test that called it goes on with
    // the filter unchanged.
    ASSERT_NE(found, nullptr) << picker.toStdString();
    // The whole label has to match, case included; findText gives -1 when there is none.
    const int index = found->combo()->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    // Picking the entry that is already shown is no change for the combo box, so it signals
    // nothing. A test that waits for a new run has to pick a different one.
    found->combo()->setCurrentIndex(index);
}
QString chosen(const QWidget& screen, const QString& picker)
{
    return W::byName<Picker>(screen, picker)->combo()->currentText();
}

// Clicks a cell of the shown table: its middle, or `x` pixels into it.
void clickCell(QTreeView& table, int row, int column, int x = -1)
{
    const QModelIndex index = table.model()->index(row, column);
    // The rectangle of a row out of sight lies outside the viewport, where a click would miss it,
    // so the row is scrolled into sight before its rectangle is read.
    table.scrollTo(index);
    const QRect cell = table.visualRect(index);
    // The height is the middle of the row in both cases. With x = 10, a cell that begins at 300 is
    // clicked at 310; a negative x stands for the centre.
    const QPoint at = x < 0 ? cell.center() : QPoint(cell.left() + x, cell.center().y());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
}

// Shows a screen at its size in a window of the default size.
void showInWindow(QWidget& screen)
{
    // Comes to 960 by 700 pixels.
    screen.resize(1180 - 220, 700);
    screen.show();
    settle(0.02);
}

// A screen in a window of the default size, shown.
template <typename Screen>
struct Shown {
    // Holds the screen by value and shows it at once, so whatever the first showing should meet,
    // such as rows or a held job, has to be set up before this is built. The screen refers to the
    // model, which must outlive it.
    explicit Shown(AppModel& model) : screen(model) { showInWindow(screen); }
    Screen screen;
};

// Leaves the scan to the tests, unlike a fixture that runs it in SetUp, because some of them need
// the screen as it is without a tree. Those that need lists finish the scan first, then set rows,
// then build the screen, since showing Large & Old or Tidy starts their jobs.
class CleanupScreens : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return env.home() + "/" + relative; }
    std::string largeOldID(const std::string& relative) const
    {
        // An item is identified by its module and its full path, so an expected id can be built
        // without reading it from a row.
        return OrletCore::DeletionItem::identifier(OrletCore::DeletionModule::largeOld, at(relative));
    }

    CleanupModel env;
};

// A clean-up screen that ends its header and adds the pages of its lists in the order it is given.
class BuiltInOrder final : public CleanupScreen {
public:
    enum class Step { endHeader, addPages };
    // The list gets this screen as its parent, which deletes it. The steps run inside the
    // constructor, so a wrong order ends the program before the object exists.
    BuiltInOrder(AppModel& model, const std::vector<Step>& steps)
        : CleanupScreen(model, QBoxLayout::LeftToRight, nullptr), list_(new LargeOldModel(model, this))
    {
        for (const Step step : steps) {
            if (step == Step::endHeader)
                endHeader({.lists = {list_}});
            else
                addPages(emptyText({}, content()), new RowView(RowView::Look::cleanup, content()));
        }
    }
    // The test looks at the building alone, so there is no content to bring up.
    void showContent() override {}

private:
    LargeOldModel* list_;
};

// The pages of a list share the invitation to scan first that the end of the header makes: a list
// added before the header ends, or a second end, stops the program at once.
TEST(CleanupScreenDeathTest, AListBeforeTheEndOfTheHeaderStopsAtOnce)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // statement, rather than going on from a fork, which is unreliable once threads exist. The
    // lines before each EXPECT_DEATH therefore run in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CleanupModel env;
    using Step = BuiltInOrder::Step;
    // The text is matched as a pattern against what the dying process writes to its error output,
    // so a crash for another reason does not pass.
    EXPECT_DEATH({ BuiltInOrder built(*env.model, {Step::addPages, Step::endHeader}); },
                 "ends its header before it adds the pages of a list");
    EXPECT_DEATH({ BuiltInOrder built(*env.model, {Step::endHeader, Step::endHeader}); }, "ends its header once");
    // The order that is allowed: one end of the header, then as many lists as wanted. Adding two
    // shows that the check stops a second end, not a second list.
    const BuiltInOrder built(*env.model, {Step::endHeader, Step::addPages, Step::addPages});
    EXPECT_NE(built.findChild<ScanFirst*>(), nullptr);
}

TEST_F(CleanupScreens, TheWindowMakesThemForTheirScreens)
{
    // Parent of the three screens, so they are deleted with it, before the model of the fixture
    // goes.
    QWidget host;
    // The cast gives null for any other class, so each line checks the kind of screen made and not
    // merely that there is one.
    EXPECT_NE(qobject_cast<LargeOldView*>(makeScreen(Screen::large, *env.model, &host)), nullptr);
    EXPECT_NE(qobject_cast<TidyView*>(makeScreen(Screen::tidy, *env.model, &host)), nullptr);
    EXPECT_NE(qobject_cast<DuplicatesView*>(makeScreen(Screen::duplicates, *env.model, &host)), nullptr);
}

// Each clean-up screen before a scan: the scan-first placeholder instead of its list, its filters
// shown with the model's choices and written to the model without computing anything, its search
// button (where it has one) disabled, and a move button with nothing to move.
struct WithoutATreeCase {
    Screen screen;
    // The filters shown, each with the choice it shows (none for the list switcher).
    std::vector<std::pair<QString, QString>> filters;
    QString searchButton; // its title, on the screen that has one
    // A filter chosen here, and the model's setting that it writes.
    QString changedFilter, choice;
    // Reads the setting as a double, so that one field serves sizes in bytes and ages in seconds.
    std::function<double(const AppModel&)> setting;
    double written;
};

// GoogleTest finds this by its name beside the type. Without it a failure would print the raw
// bytes of the case.
void PrintTo(const WithoutATreeCase& c, std::ostream* out)
{
    *out << rawValue(c.screen);
}

// No scan is finished here, so the model has no tree in any of the cases.
class WithoutATree : public ::testing::TestWithParam<WithoutATreeCase> {
protected:
    CleanupModel env;
};

TEST_P(WithoutATree, ShowsScanFirstAndKeepsTheFilters)
{
    const WithoutATreeCase& c = GetParam();
    // Made without a parent, so the test owns the screen and deletes it before the model.
    const std::unique_ptr<QWidget> screen(makeScreen(c.screen, *env.model, nullptr));
    showInWindow(*screen);
    EXPECT_TRUE(showsScanFirst(*screen));
    for (const auto& [filter, shownChoice] : c.filters) {
        EXPECT_TRUE(W::isShown(W::byName(*screen, filter))) << filter.toStdString();
        // The list switcher has no choice to compare and is checked for being shown alone.
        if (!shownChoice.isEmpty()) {
            EXPECT_EQ(chosen(*screen, filter), shownChoice) << filter.toStdString();
        }
    }
    // An empty title marks a screen without a search button, where looking it up would give null.
    if (!c.searchButton.isEmpty()) {
        EXPECT_EQ(W::byName<QPushButton>(*screen, "searchButton")->text(), c.searchButton);
        EXPECT_FALSE(W::byName<QPushButton>(*screen, "searchButton")->isEnabled());
    }
    EXPECT_TRUE(W::isShown(moveButton(*screen)));
    EXPECT_FALSE(moveButton(*screen)->isEnabled());
    EXPECT_EQ(moveButton(*screen)->text(), QStringLiteral("Move 0 to Trash\u2026"));

    // Comes after the checks above because it changes the model, whose first choices they read.
    choose(*screen, c.changedFilter, c.choice);
    EXPECT_EQ(c.setting(*env.model), c.written) << "the filter is the model's";
    // Gives a job started by mistake the time to be recorded, so that the empty records below mean
    // something.
    settle();
    {
        // The finders write these records from their jobs, so they are read under the same lock,
        // which is given back at the end of the block.
        std::lock_guard guard(env.answers->lock);
        EXPECT_THAT(env.answers->largeOldQueries, IsEmpty()) << "nothing is computed without a tree";
        EXPECT_THAT(env.answers->tidyAges, IsEmpty());
        EXPECT_EQ(env.answers->duplicateSearches, 0);
    }
    EXPECT_TRUE(showsScanFirst(*screen));
}

// The values are in the units of the model: 1 GB is 1e9 bytes, 10 MB is 1e7 and 90 days are 90 *
// 86,400 = 7,776,000 seconds. An absent age is read as -1, which matches no expected value. Each
// case is named after its screen and names have to differ, so a screen can appear once.
INSTANTIATE_TEST_SUITE_P(
    CleanupScreens, WithoutATree,
    ::testing::Values(
        WithoutATreeCase{Screen::large, {{"atLeastPicker", "100 MB"}, {"notUsedForPicker", "1 year"}}, {},
                         "atLeastPicker", "1 GB",
                         [](const AppModel& model) { return double(model.largeOldQuery().minimumBytes); }, 1e9},
        WithoutATreeCase{Screen::tidy, {{"listPicker", {}}, {"olderThanPicker", "30 days"}}, {},
                         "olderThanPicker", "90 days",
                         [](const AppModel& model) { return model.emptyFolderFinder().minimumAge.value_or(-1); },
                         7'776'000},
        WithoutATreeCase{Screen::duplicates, {{"atLeastPicker", "1 MB"}}, "Find Duplicates", "atLeastPicker", "10 MB",
                         [](const AppModel& model) { return double(model.duplicateMinimumBytes()); }, 1e7}),
    [](const ::testing::TestParamInfo<WithoutATreeCase>& info) { return std::string(rawValue(info.param.screen)); });

// Large & Old.

TEST_F(CleanupScreens, LargeOldFiltersWriteTheModelsQueryAndRerunIt)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    Shown<LargeOldView> shown(*env.model);
    // A query is recorded before its rows are in, so the wait asks for both the record and the end
    // of the run.
    ASSERT_TRUE(waitUntil([&] { return env.largeOldQueries().size() == 1 && !env.model->largeOldRunning(); }))
        << "showing the screen computes the rows of this tree";
    EXPECT_EQ(chosen(shown.screen, "atLeastPicker"), "100 MB");
    EXPECT_EQ(chosen(shown.screen, "notUsedForPicker"), "1 year");
    auto* kinds = W::byName<QPushButton>(shown.screen, "kindsMenu");
    EXPECT_EQ(kinds->text(), "All kinds");

    struct Case {
        const char* picker;
        const char* label;
        std::uint64_t minimumBytes;
        // In seconds, and absent for "Any age": a year is 365 * 86,400 = 31,536,000 and three
        // months are 90 * 86,400 = 7,776,000.
        std::optional<double> unusedFor;
    };
    // The cases build on each other: each changes one filter, and the other keeps what the case
    // before it left. So the last one, which changes the size, still expects the three months. "1
    // year" is a real change because "Any age" comes before it.
    const Case cases[] = {
        {"notUsedForPicker", "Any age", 100'000'000, std::nullopt},
        {"notUsedForPicker", "1 year", 100'000'000, 31'536'000},
        {"notUsedForPicker", "3 months", 100'000'000, 7'776'000},
        {"atLeastPicker", "50 MB", 50'000'000, 7'776'000},
    };
    // Starts at 1 for the query that showing the screen ran.
    std::size_t runs = 1;
    for (const Case& change : cases) {
        SCOPED_TRACE(change.label);
        choose(shown.screen, change.picker, change.label);
        EXPECT_EQ(env.model->largeOldQuery().minimumBytes, change.minimumBytes);
        EXPECT_EQ(env.model->largeOldQuery().unusedFor, change.unusedFor);
        // Waiting for the end of each run keeps the next change from overlapping it, so that the
        // last recorded query belongs to this case.
        ASSERT_TRUE(waitUntil([&] { return env.largeOldQueries().size() == runs + 1 && !env.model->largeOldRunning(); }));
        ++runs;
        EXPECT_EQ(env.largeOldQueries().back(), env.model->largeOldQuery()) << "each change runs the query once, forced";
    }

    // The kinds: a toggle per kind but folders; two ticked read "2 kinds"; none again, all kinds.
    QList<QAction*> toggles = kinds->menu()->actions();
    // Stops here if the number differs, since the lines below reach into the list by position.
    ASSERT_EQ(toggles.size(), 7);
    EXPECT_EQ(toggles.front()->text(), "Video");
    EXPECT_EQ(toggles.back()->text(), "Other");
    // Triggering an entry switches it as a click in the menu would: the first stands for video,
    // the third for archives.
    toggles[0]->trigger();
    toggles[2]->trigger();
    EXPECT_EQ(kinds->text(), "2 kinds");
    EXPECT_EQ(env.model->largeOldQuery().kinds,
              (std::set{OrletCore::FileKind::video, OrletCore::FileKind::archive}));
    toggles[0]->trigger();
    toggles[2]->trigger();
    EXPECT_EQ(kinds->text(), "All kinds");
    // An empty set stands for no limit on the kinds, not for no kind at all.
    EXPECT_TRUE(env.model->largeOldQuery().kinds.empty());

    // A query set elsewhere shows in the controls.
    OrletCore::LargeOldQuery query = env.model->largeOldQuery();
    query.unusedFor = std::nullopt;
    query.minimumBytes = 1'000'000'000;
    // The other direction: the model is written and the controls have to follow. The copy keeps
    // the remaining fields, so these two alone change.
    env.model->setLargeOldQuery(query);
    EXPECT_EQ(chosen(shown.screen, "notUsedForPicker"), "Any age");
    EXPECT_EQ(chosen(shown.screen, "atLeastPicker"), "1 GB");
}

TEST_F(CleanupScreens, LargeOldContentFollowsTheQuery)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    // Set before the screen is built, because showing it starts the query that has to be caught.
    env.answers->holdLargeOld = true;
    Shown<LargeOldView> shown(*env.model);
    ASSERT_TRUE(env.largeOldJob->waitForCalls(1));
    auto* spinner = W::byName<Spinner>(shown.screen, "largeOldSpinner");
    EXPECT_TRUE(W::isShown(spinner));
    ASSERT_NE(shownTable(shown.screen), nullptr) << "a running query with no rows yet shows an empty table";
    EXPECT_EQ(shownTable(shown.screen)->model()->rowCount(), 0);

    // Every row blocked, system items hidden: nothing matches; shown, they are listed untickable.
    env.setLargeOld({largeOldRow(at("a.vmdk"), 900'000'000, "Managed by Parallels"),
                     largeOldRow(at("b.vmdk"), 800'000'000, "Managed by Parallels")});
    // The job takes the rows when it is let go, so those set while it was waiting are its answer.
    env.largeOldJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->largeOldRunning(); }));
    EXPECT_FALSE(W::isShown(spinner));
    // Two rows came back, yet both are blocked and hidden, so the screen treats the list as empty.
    EXPECT_EQ(shownEmptyText(shown.screen), "Nothing matches these filters.");

    auto* systemItems = W::byName<QCheckBox>(shown.screen, "showSystemItems");
    EXPECT_EQ(systemItems->toolTip(), QStringLiteral("Also list large files Pellum can\u2019t move, with where to manage them"));
    // The rows are there as soon as the box is ticked, with no wait and no new query: the box
    // filters what the model already holds.
    systemItems->click();
    // Fetched again because the page had changed to the empty text in between.
    QTreeView* table = shownTable(shown.screen);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 2);
    clickCell(*table, 0, LargeOldModel::tick);
    EXPECT_TRUE(shown.screen.listModel().ticks().empty()) << "a blocked row's tick does not switch";
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());
}

TEST_F(CleanupScreens, LargeOldHandsTheTickedRowsOverInTheModelsOrder)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    env.setLargeOld({largeOldRow(at("a.mov"), 900'000'000), largeOldRow(at("b.mov"), 800'000'000),
                     largeOldRow(at("c.mov"), 700'000'000)});
    Shown<LargeOldView> shown(*env.model);
    ASSERT_TRUE(waitUntil([&] { return !env.model->largeOldRunning() && env.model->largeOldRows().size() == 3; }));
    QTreeView* table = shownTable(shown.screen);
    ASSERT_NE(table, nullptr);
    // Ticked from the bottom up, so that the order of the clicks differs from that of the rows and
    // the check below can tell the two apart.
    clickCell(*table, 2, LargeOldModel::tick);
    clickCell(*table, 0, LargeOldModel::tick);
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 2 to Trash\u2026"));
    EXPECT_TRUE(moveButton(shown.screen)->isEnabled());

    W::click(moveButton(shown.screen));
    EXPECT_THAT(env.requestedIDs(), ElementsAre(largeOldID("a.mov"), largeOldID("c.mov")));
    // Handing over empties the ticks at once, although nothing has been confirmed yet.
    EXPECT_TRUE(shown.screen.listModel().ticks().empty());
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());

    // The user cancels the sheet; a tick whose row vanished still counts and hands nothing over.
    env.model->setConfirmRequest(std::nullopt);
    // Row 1 is b.mov, which the next list no longer has. Ticks are kept by id, so this one
    // outlives its row and still counts.
    clickCell(*table, 1, LargeOldModel::tick);
    env.setLargeOld({largeOldRow(at("a.mov"), 900'000'000)});
    env.loadLargeOld();
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 1 to Trash\u2026"));
    W::click(moveButton(shown.screen));
    // The ids are looked up among the present rows when the button is clicked. None is found, so
    // no request is made, and the stale tick is dropped.
    EXPECT_FALSE(env.model->confirmRequest()) << "nothing left to move: no sheet";
    EXPECT_TRUE(shown.screen.listModel().ticks().empty());
}

TEST_F(CleanupScreens, LargeOldLocationRevealsTheItemItself)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    env.setLargeOld({largeOldRow(at("Movies/trip.mov"), 900'000'000)});
    Shown<LargeOldView> shown(*env.model);
    ASSERT_TRUE(waitUntil([&] { return !env.model->largeOldRows().empty(); }));
    QTreeView* table = shownTable(shown.screen);
    ASSERT_NE(table, nullptr);
    // The cell is wider than the path in it; 200 pixels in is past the end of the text, 10 pixels
    // in is on it.
    clickCell(*table, 0, LargeOldModel::location, 200); // beside the short path: not the button
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), IsEmpty());
    clickCell(*table, 0, LargeOldModel::location, 10);
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(at("Movies/trip.mov")));
}

TEST_F(CleanupScreens, LargeOldHeaderPutsTheButtonUnderTheFiltersWhenNarrow)
{
    Shown<LargeOldView> shown(*env.model);
    auto* filters = W::byName<Picker>(shown.screen, "atLeastPicker");
    shown.screen.resize(1400, 600);
    settle(0.02);
    EXPECT_TRUE(shown.screen.isWide());
    // The widgets may sit in different parents, so their own positions cannot be compared; both
    // are mapped to the screen first.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&shown.screen, QPoint(0, 0)).y(); };
    // Leaves a few pixels of play, since a button and a picker in one row can differ in height and
    // so in their top edge.
    EXPECT_LT(std::abs(top(moveButton(shown.screen)) - top(filters)), 12) << "one row";

    shown.screen.resize(640, 600);
    settle(0.02);
    EXPECT_FALSE(shown.screen.isWide());
    // The top of the button has to be below the bottom of the filter, not merely below its top.
    EXPECT_GT(top(moveButton(shown.screen)), top(filters) + filters->height()) << "a row of its own";
    // The right edge is the point one button width from its left edge, mapped to the screen. At
    // 640 pixels it has to lie at 640 less the padding of the header.
    const int right = moveButton(shown.screen)->mapTo(&shown.screen, QPoint(moveButton(shown.screen)->width(), 0)).x();
    EXPECT_EQ(right, shown.screen.width() - ScreenFrame::headerPaddingX) << "at the trailing edge";
}

// Tidy.

TEST_F(CleanupScreens, TidyAgeFilterRerunsOnceAndTabsKeepIt)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    env.setTidy({emptyFolderRow(at("Projects/old"))}, {shortcutRow(at("Desktop/link"))});
    Shown<TidyView> shown(*env.model);
    // Showing the screen makes the first run, so the counts below go on from 1.
    ASSERT_TRUE(waitUntil([&] { return env.tidyAges().size() == 1 && !env.model->tidyRunning(); }));

    choose(shown.screen, "olderThanPicker", "Any age");
    EXPECT_EQ(env.model->emptyFolderFinder().minimumAge, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return env.tidyAges().size() == 2 && !env.model->tidyRunning(); }));
    choose(shown.screen, "olderThanPicker", "90 days");
    EXPECT_EQ(env.model->emptyFolderFinder().minimumAge, 7'776'000);
    ASSERT_TRUE(waitUntil([&] { return env.tidyAges().size() == 3 && !env.model->tidyRunning(); }));
    settle(0.1);
    // The first entry is the choice the screen starts with, 30 * 86,400 = 2,592,000 seconds; then
    // no age, then 90 days. A control that wrote its value back and set off another run would add
    // entries during the settle above.
    EXPECT_THAT(env.tidyAges(), ElementsAre(2'592'000, std::nullopt, 7'776'000)) << "one run per change, no loop";

    // The finder written again with the same age runs nothing.
    env.model->setEmptyFolderFinder(env.model->emptyFolderFinder());
    settle(0.1);
    EXPECT_EQ(env.tidyAges().size(), 3u);

    // Ticks belong to the shown list; the other tab hides the age and keeps it.
    ASSERT_NE(shownTable(shown.screen), nullptr);
    // A tick in the list of folders, to be compared with the count after the switch to the other
    // tab.
    clickCell(*shownTable(shown.screen), 0, EmptyFolderModel::tick);
    EXPECT_TRUE(moveButton(shown.screen)->isEnabled());
    W::click(W::byName<QPushButton>(shown.screen, "brokenShortcutsTab"));
    EXPECT_EQ(shown.screen.tab(), TidyView::brokenShortcuts);
    EXPECT_FALSE(W::isShown(W::byName(shown.screen, "olderThanPicker")));
    // The folder ticked before does not count here: the button speaks for the list in sight.
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 0 to Trash\u2026"));
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());
    EXPECT_EQ(env.model->emptyFolderFinder().minimumAge, 7'776'000);
    EXPECT_EQ(env.tidyAges().size(), 3u) << "switching the list computes nothing";
}

TEST_F(CleanupScreens, TidyContentAndHandOver)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    env.answers->holdTidy = true;
    Shown<TidyView> shown(*env.model);
    ASSERT_TRUE(env.tidyJob->waitForCalls(1));
    EXPECT_TRUE(W::isShown(W::byName(shown.screen, "tidySpinner")));
    ASSERT_NE(shownTable(shown.screen), nullptr) << "an empty table while the job runs";

    // The reason given to "b" blocks it, while "a" and "c" are free. No folders are given, so the
    // first tab ends up empty while the second has rows.
    env.setTidy({}, {shortcutRow(at("Desktop/a")), shortcutRow(at("Desktop/b"), std::nullopt, "Remove it in the file manager"),
                     shortcutRow(at("Desktop/c"))});
    // The hold ends before the job is let go, so that the later load in this test runs through
    // without being released by hand.
    env.answers->holdTidy = false;
    env.tidyJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->tidyRunning(); }));
    EXPECT_EQ(shownEmptyText(shown.screen), "No empty folders match these filters.");

    W::click(W::byName<QPushButton>(shown.screen, "brokenShortcutsTab"));
    QTreeView* table = shownTable(shown.screen);
    ASSERT_NE(table, nullptr);
    // Clicked in the order 2, 1, 0 with the blocked row in between: two ticks are counted, and
    // they are handed over in the order of the list.
    clickCell(*table, 2, BrokenShortcutModel::tick);
    clickCell(*table, 1, BrokenShortcutModel::tick); // blocked
    clickCell(*table, 0, BrokenShortcutModel::tick);
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 2 to Trash\u2026"));
    W::click(moveButton(shown.screen));
    const auto id = [&](const char* name) {
        return OrletCore::DeletionItem::identifier(OrletCore::DeletionModule::brokenShortcuts, at(name));
    };
    EXPECT_THAT(env.requestedIDs(), ElementsAre(id("Desktop/a"), id("Desktop/c")));
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());

    env.setTidy({}, {});
    env.loadTidy();
    // Read directly after the load, so the load has to have its result in the model by the time it
    // returns.
    EXPECT_EQ(shownEmptyText(shown.screen), "No broken shortcuts in this scan.");
}

// Forwards to a list's own delegate, and notes the rows the list measures and paints.
struct Noting : QStyledItemDelegate {
    // Refers to the list's own delegate and does not own it. All drawing and measuring still goes
    // through that one, so the list looks and behaves as without the notes.
    explicit Noting(QAbstractItemDelegate& own) : own(own) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        measured.insert(index.row());
        return own.sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted.insert(index.row());
        own.paint(painter, option, index);
    }
    QAbstractItemDelegate& own;
    // Written from const methods, hence mutable. The sets are sorted, so the first and the last
    // entry are the highest and the lowest row on the screen.
    mutable std::set<int> measured, painted;
};

// Sets every tick of `every` at once and clears them again: each time the rows in sight are drawn
// again, and no row out of sight is measured or drawn.
void expectTicksDrawnInSightOnly(QTreeView& table, TickableModel& list, const Ticks::Ids& every)
{
    // The assertions here leave this function and not the test, so a caller goes on after a
    // failure.
    ASSERT_GT(list.rowCount(), 100);
    settle();
    // A view does not take ownership of its delegate, so the old one stays alive while it is
    // replaced and can be put back.
    QAbstractItemDelegate* own = table.itemDelegate();
    Noting noting(*own);
    table.setItemDelegate(&noting);
    // Used as a guard, not as an owner: its deleter puts the old delegate back and does not delete
    // the table. Declared after the noting delegate, it runs before that one is destroyed, also
    // when an assertion leaves early, so the table is not left with a dangling pointer.
    const std::unique_ptr<QTreeView, std::function<void(QTreeView*)>> restore(
        &table, [own](QTreeView* view) { view->setItemDelegate(own); });
    // A new delegate makes the view measure and draw by itself; that has to be over before the
    // notes count.
    settle();
    // The row at the first and at the last pixel line of the viewport. Where no row lies, the
    // index is invalid and its row is -1, so a list too short to fill the view fails the checks
    // below.
    const int top = table.indexAt(QPoint(0, 0)).row();
    const int bottom = table.indexAt(QPoint(0, table.viewport()->height() - 1)).row();
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom, top);
    // With 300 rows the last one in sight has to be below 150. If nearly all rows were in sight,
    // the test could not tell a full redraw from a partial one.
    ASSERT_LT(bottom, list.rowCount() / 2) << "most rows are out of sight";

    for (const bool ticking : {true, false}) {
        // Emptied for each round, so that the clearing is judged by its own rows and not by those
        // of the ticking.
        noting.measured.clear();
        noting.painted.clear();
        if (ticking) list.setTicks(every);
        else list.clearTicks();
        settle();
        ASSERT_FALSE(noting.painted.empty()) << "the ticks in sight are drawn again";
        // With the lowest and the highest painted row inside the view, all between them are inside
        // too. Something has to be painted, while measuring nothing at all is fine.
        EXPECT_GE(*noting.painted.begin(), top);
        EXPECT_LE(*noting.painted.rbegin(), bottom);
        for (const int row : noting.measured) EXPECT_TRUE(row >= top && row <= bottom) << "row " << row << " measured";
    }
}

// A switch of ticks, one or every one, draws the rows in sight again and leaves the others alone:
// a long list, measured again whole at every tick or clear, froze the window for seconds.
TEST_F(CleanupScreens, TicksDrawTheRowsInSightAndMeasureNoOther)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    std::vector<OrletCore::LargeOldQuery::Row> rows;
    std::vector<OrletCore::DuplicateGroup> groups;
    Ticks::Ids rowIDs, copies;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(largeOldRow(at("f" + std::to_string(i)), 900'000'000 - static_cast<std::uint64_t>(i)));
        rowIDs.insert(rows.back().item.id);
        // Every third number gives a group of two: 100 groups with 200 copies, enough for the
        // least length the helper asks for. The second copy of each is ticked and the first is
        // left, so no group is ticked whole.
        if (i % 3 == 0) {
            groups.push_back(duplicateGroup(10, {at("a/" + std::to_string(i)), at("b/" + std::to_string(i))}));
            copies.insert(groups.back().files[1].path);
        }
    }
    env.setLargeOld(rows);
    env.setDuplicates(groups);
    {
        // The block ends this screen before the next one is shown, and its trace does not label
        // the failures of the second half.
        Shown<LargeOldView> shown(*env.model);
        ASSERT_TRUE(waitUntil([&] { return shown.screen.listModel().rowCount() == 300; }));
        QTreeView* table = shownTable(shown.screen);
        ASSERT_NE(table, nullptr);
        SCOPED_TRACE("Large & Old");
        expectTicksDrawnInSightOnly(*table, shown.screen.listModel(), rowIDs);
    }
    // Loaded before the screen exists, so it opens on the list of groups and there is nothing to
    // wait for.
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    Shown<DuplicatesView> shown(*env.model);
    QTreeView* list = shownTable(shown.screen);
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE("Duplicates");
    expectTicksDrawnInSightOnly(*list, shown.screen.listModel(), copies);
}

// Duplicates.

class DuplicatesScreen : public CleanupScreens {
protected:
    QPushButton* searchButton(const QWidget& screen) { return W::byName<QPushButton>(screen, "searchButton"); }
    // Reads the label whether or not it is in sight, so a test that needs the page to be shown has
    // to check that too.
    QString emptyTitle(const QWidget& screen) { return W::byName<QLabel>(screen, "duplicatesEmptyTitle")->text(); }
    int rowOf(QTreeView& list, const std::string& path)
    {
        // Compares the bytes of the path, so names that are not UTF-8 can be found as well. A row
        // without a path gives an empty string and is passed over.
        for (int row = 0; row < list.model()->rowCount(); ++row)
            if (list.model()->index(row, 0).data(Cells::revealRole).toByteArray().toStdString() == path) return row;
        return -1;
    }
    // Clicks the tick of a copy's row.
    void tickCopy(QTreeView& list, const std::string& path)
    {
        const int row = rowOf(list, path);
        ASSERT_GE(row, 0);
        const QModelIndex index = list.model()->index(row, 0);
        list.scrollTo(index);
        const QRect cell = list.visualRect(index);
        // The list is asked for one column, so the rectangle is that of the whole row; the tick is
        // hit 22 pixels from its left edge. The click is sent to a locked row too, which lets a
        // test show that nothing happens.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10 + 12, cell.center().y()));
    }
    bool locked(QTreeView& list, const std::string& path)
    {
        // The path has to be in the list: one that is not there gives an invalid index without
        // data, which reads as locked.
        return !list.model()->index(rowOf(list, path), 0).data(Cells::tickableRole).toBool();
    }
};

TEST_F(DuplicatesScreen, SearchProgressAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    Shown<DuplicatesView> shown(*env.model);
    // Finishing the scan and showing the screen do not search; the page explains what a search
    // does until the button is clicked.
    EXPECT_EQ(emptyTitle(shown.screen), "Compares files in your home folder byte by byte.");
    EXPECT_TRUE(W::isShown(W::label(shown.screen, "Library, hidden folders, node_modules and the inside of apps are left out.")));

    // No report yet: a spinner and Cancel, no count.
    env.answers->holdDuplicates = true;
    W::click(searchButton(shown.screen));
    // The held job has been called but has reported nothing, which is the state the next checks
    // describe.
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1));
    EXPECT_FALSE(W::isShown(searchButton(shown.screen)));
    EXPECT_TRUE(W::isShown(W::byName(shown.screen, "duplicatesSpinner")));
    EXPECT_TRUE(W::isShown(W::byName(shown.screen, "cancelButton")));
    EXPECT_FALSE(W::isShown(W::byName(shown.screen, "duplicatesProgress")));
    EXPECT_FALSE(W::isShown(W::byName(shown.screen, "groupsFound")));
    EXPECT_EQ(shownTable(shown.screen), nullptr) << "no groups stored: what the search does, not a blank list";
    EXPECT_EQ(emptyTitle(shown.screen), "Compares files in your home folder byte by byte.");
    EXPECT_TRUE(W::isShown(W::byName(shown.screen, "duplicatesEmptyTitle")));
    EXPECT_TRUE(W::isShown(W::label(shown.screen, "Library, hidden folders, node_modules and the inside of apps are left out.")));

    // The search is cancelled while it is held and then still returns a group. What it had found
    // is kept and listed, and the button offers another search.
    W::click(W::byName<QPushButton>(shown.screen, "cancelButton"));
    env.setDuplicates({duplicateGroup(5'000'000, {at("a"), at("b")})});
    env.duplicatesJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    EXPECT_TRUE(env.model->duplicatesSearched());
    EXPECT_EQ(searchButton(shown.screen)->text(), "Search Again");
    ASSERT_NE(shownTable(shown.screen), nullptr);

    // A repeated search with a report to show: a bar per mille and the groups so far; the groups
    // of the last search are gone meanwhile.
    *env.duplicateProgress = OrletCore::DuplicateProgress{3'000'000'000, 4'000'000'000, 7};
    W::click(searchButton(shown.screen));
    // The calls are counted from the start of the test, so this is the second one, released below
    // as number 1.
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(2));
    ASSERT_TRUE(waitUntil([&] { return W::isShown(W::byName(shown.screen, "duplicatesProgress")); }));
    // The bar counts in thousandths: 3 of 4 billion bytes are 750.
    EXPECT_EQ(W::byName<QProgressBar>(shown.screen, "duplicatesProgress")->value(), 750);
    EXPECT_EQ(W::byName<QLabel>(shown.screen, "groupsFound")->text(), "7 groups");
    EXPECT_FALSE(W::isShown(W::byName(shown.screen, "duplicatesSpinner")));
    EXPECT_EQ(shownTable(shown.screen), nullptr);
    EXPECT_EQ(emptyTitle(shown.screen), "Compares files in your home folder byte by byte.")
        << "not \"none found\" under a count of 7 groups";
    // Found nothing: now the empty text says so.
    env.setDuplicates({});
    env.duplicatesJob->release(1);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    EXPECT_EQ(shownTable(shown.screen), nullptr);
    EXPECT_TRUE(W::isShown(W::byName(shown.screen, "duplicatesEmptyTitle")));
    EXPECT_EQ(emptyTitle(shown.screen), "No byte-identical copies found.");
}

// A search that found nothing, searched again: while it runs, the page says what the search does
// and never that nothing was found, which it has yet to learn.
TEST_F(DuplicatesScreen, ARepeatedSearchAfterNoneWereFoundShowsTheExplanation)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    Shown<DuplicatesView> shown(*env.model);
    env.setDuplicates({});
    env.answers->holdDuplicates = true;
    W::click(searchButton(shown.screen));
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1));
    env.duplicatesJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return env.model->duplicatesSearched() && !env.model->duplicatesRunning(); }));
    EXPECT_EQ(emptyTitle(shown.screen), "No byte-identical copies found.");

    // Joins what is in sight and what it says in one value, so that a right text on a hidden page
    // does not pass. The first part is true when no list shows and the title is visible.
    const auto page = [&] {
        return std::make_pair(shownTable(shown.screen) == nullptr && W::isShown(W::byName(shown.screen, "duplicatesEmptyTitle")),
                              emptyTitle(shown.screen));
    };
    const std::pair<bool, QString> explanation{true, "Compares files in your home folder byte by byte."};
    *env.duplicateProgress = OrletCore::DuplicateProgress{1'000, 4'000, 0};
    W::click(searchButton(shown.screen));
    // Checked with no wait after the click: the old "none found" has to go as the search starts,
    // not with its first report.
    EXPECT_EQ(page(), explanation) << "as the search starts";
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(2));
    ASSERT_TRUE(waitUntil([&] { return W::isShown(W::byName(shown.screen, "duplicatesProgress")); }));
    EXPECT_EQ(page(), explanation) << "under the search's progress";
    EXPECT_TRUE(W::isShown(W::label(shown.screen, "Library, hidden folders, node_modules and the inside of apps are left out.")));

    env.duplicatesJob->release(1);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    EXPECT_EQ(page(), std::make_pair(true, QStringLiteral("No byte-identical copies found.")));
}

// Only a search that ran to its end found nothing. One stopped before it found anything says so
// beside "Search Again", over the page that says what a search does; what one found before it was
// stopped is listed as always. The searches follow each other on one screen.
TEST_F(DuplicatesScreen, AStoppedSearchIsNeverTakenForOneThatFoundNothing)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    Shown<DuplicatesView> shown(*env.model);
    const QString stopped = "Stopped before it finished.";
    EXPECT_FALSE(W::isShown(W::byName(shown.screen, "duplicatesStopped"))) << "before any search";

    const std::vector<OrletCore::DuplicateGroup> some{duplicateGroup(5'000'000, {at("a"), at("b")})};
    struct Case {
        const char* what;
        // Whether Cancel is clicked while the search is held.
        bool stop;
        std::vector<OrletCore::DuplicateGroup> found;
        const char* emptyTitle; // nothing: the list of groups shows
        // Differs from the field for stopping: a search that was stopped but found something lists
        // it and shows no message.
        bool saysStopped;
    };
    // The order counts, since all cases run on one screen. A search with none found follows one
    // with groups, which shows that neither old groups nor an old message stays behind.
    const Case cases[] = {
        {"stopped with none found", true, {}, "Compares files in your home folder byte by byte.", true},
        {"finished with none found", false, {}, "No byte-identical copies found.", false},
        {"stopped with some found", true, some, nullptr, false},
        {"stopped again with none found", true, {}, "Compares files in your home folder byte by byte.", true},
        {"finished with some found", false, some, nullptr, false},
    };
    env.answers->holdDuplicates = true;
    std::size_t searches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.setDuplicates(c.found);
        W::click(searchButton(shown.screen));
        // The count goes up first, so the third case waits for three calls in all and then lets go
        // number 2, counting from 0.
        ASSERT_TRUE(env.duplicatesJob->waitForCalls(++searches));
        EXPECT_FALSE(W::isShown(W::byName(shown.screen, "duplicatesStopped"))) << "while a search runs";
        // Clicked after the call has arrived, so the search being stopped is surely the one of
        // this case.
        if (c.stop) W::click(W::byName<QPushButton>(shown.screen, "cancelButton"));
        env.duplicatesJob->release(searches - 1);
        ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));

        // The model reports every stopped search, with or without finds; whether the message shows
        // is up to the screen and is checked apart from it.
        EXPECT_EQ(env.model->duplicatesStopped(), c.stop);
        EXPECT_TRUE(W::isShown(searchButton(shown.screen)));
        EXPECT_EQ(searchButton(shown.screen)->text(), "Search Again");
        EXPECT_EQ(W::isShown(W::byName(shown.screen, "duplicatesStopped")), c.saysStopped);
        // The words are the same in each case, also while the label is hidden; being shown is what
        // carries the state.
        EXPECT_EQ(W::byName<ElidedLabel>(shown.screen, "duplicatesStopped")->text(), stopped);
        if (c.emptyTitle != nullptr) {
            EXPECT_EQ(shownTable(shown.screen), nullptr);
            EXPECT_EQ(emptyTitle(shown.screen), QString::fromUtf8(c.emptyTitle));
        } else {
            EXPECT_NE(shownTable(shown.screen), nullptr);
        }
    }
}

TEST_F(DuplicatesScreen, TicksLockTheLastCopyAndGoOverAsItems)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    // Two levels below the home folder: copies the safety policy lets go.
    env.setDuplicates({onDisk(duplicateGroup(5'000'000, {at("Projects/copies/p1"), at("Projects/copies/p2")}, at("Projects/copies/p2")), env.fake.home),
                       onDisk(duplicateGroup(1'000'000, {at("Projects/copies/t1"), at("Projects/copies/t2"), at("Projects/copies/t3")}), env.fake.home)});
    Shown<DuplicatesView> shown(*env.model);
    W::click(searchButton(shown.screen));
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    QTreeView* list = shownTable(shown.screen);
    ASSERT_NE(list, nullptr);

    // With one of two copies ticked, the other is the last one left, so it locks.
    tickCopy(*list, at("Projects/copies/p1"));
    EXPECT_TRUE(locked(*list, at("Projects/copies/p2")));
    tickCopy(*list, at("Projects/copies/p2"));
    EXPECT_FALSE(shown.screen.listModel().ticks().contains(at("Projects/copies/p2"))) << "the locked copy does not tick";
    // In a group of three the lock comes with the second tick: t3 leaves two copies, t1 then
    // leaves t2 alone.
    tickCopy(*list, at("Projects/copies/t3"));
    tickCopy(*list, at("Projects/copies/t1"));
    EXPECT_TRUE(locked(*list, at("Projects/copies/t2")));
    // One from the group of two and two from the group of three; the click on the locked copy adds
    // nothing.
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 3 to Trash\u2026"));

    W::click(moveButton(shown.screen));
    const auto id = [&](const char* name) {
        return OrletCore::DeletionItem::identifier(OrletCore::DeletionModule::duplicates, at(name));
    };
    // In the order of the list: t1 comes before t3, although t3 was ticked first.
    EXPECT_THAT(env.requestedIDs(), ElementsAre(id("Projects/copies/p1"), id("Projects/copies/t1"), id("Projects/copies/t3")));
    EXPECT_TRUE(shown.screen.listModel().ticks().empty());
    // The lock follows from the ticks, so it goes when they are emptied.
    EXPECT_FALSE(locked(*list, at("Projects/copies/p2")));

    // Searching again empties the ticks.
    tickCopy(*list, at("Projects/copies/p1"));
    EXPECT_TRUE(moveButton(shown.screen)->isEnabled());
    W::click(searchButton(shown.screen));
    // Checked right after the click: the ticks go when the search starts, not when its groups come
    // in.
    EXPECT_TRUE(shown.screen.listModel().ticks().empty());
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());
}

// A copy in a protected place never moves: its row says why and takes no tick, by a click or by
// Space, and the move button counts what the confirmation then lists. A group whose every copy is
// protected offers nothing to tick.
TEST_F(DuplicatesScreen, ACopyInAProtectedPlaceSaysWhyAndTakesNoTick)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    // The first group has two copies in Pictures and one in Music, so one may move; the second
    // lies wholly in Pictures.
    env.setDuplicates(
        {onDisk(duplicateGroup(5'000'000, {at("Pictures/2019/beach.jpg"), at("Pictures/Backup/beach.jpg"),
                                           at("Music/Covers/beach.jpg")}),
                env.fake.home),
         onDisk(duplicateGroup(1'000'000, {at("Pictures/a.png"), at("Pictures/b.png")}), env.fake.home)});
    Shown<DuplicatesView> shown(*env.model);
    W::click(searchButton(shown.screen));
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    QTreeView* list = shownTable(shown.screen);
    ASSERT_NE(list, nullptr);
    // Looks the row up at each use, so no index is kept across a change of the list.
    const auto row = [&](const char* name) { return list->model()->index(rowOf(*list, at(name)), 0); };
    const auto captions = [&](const char* name) {
        QStringList texts;
        for (const Cells::Caption& caption : row(name).data(Cells::captionsRole).value<Cells::Captions>())
            texts << caption.text;
        return texts;
    };

    for (const char* protectedCopy : {"Pictures/2019/beach.jpg", "Pictures/Backup/beach.jpg", "Pictures/a.png", "Pictures/b.png"}) {
        SCOPED_TRACE(protectedCopy);
        tickCopy(*list, at(protectedCopy));
        // Space acts on the current row of the widget that has the focus, so both are set before
        // the key is sent.
        list->setCurrentIndex(row(protectedCopy));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_FALSE(shown.screen.listModel().ticks().contains(at(protectedCopy))) << "it takes no tick";
        EXPECT_TRUE(locked(*list, at(protectedCopy)));
        // Asking for the value at 0 gives an empty string when there is no caption, so the check
        // fails plainly instead of reading past the end.
        EXPECT_EQ(captions(protectedCopy).value(0), "Protected: ~/Pictures") << "its reason, first";
        EXPECT_TRUE(row(protectedCopy).data(Qt::ToolTipRole).toString().contains("Protected: ~/Pictures"));
    }
    EXPECT_FALSE(moveButton(shown.screen)->isEnabled());
    // Ends the test if there is no caption, since the next line reads the first one directly.
    ASSERT_EQ(captions("Music/Covers/beach.jpg").size(), 1) << "a copy that may move says nothing of the kind";
    EXPECT_TRUE(captions("Music/Covers/beach.jpg")[0].startsWith("Modified "));

    // The copies in Pictures stay, so the one in Music may go.
    tickCopy(*list, at("Music/Covers/beach.jpg"));
    EXPECT_EQ(moveButton(shown.screen)->text(), QStringLiteral("Move 1 to Trash\u2026"));
    W::click(moveButton(shown.screen));
    EXPECT_THAT(env.requestedIDs(), ElementsAre(OrletCore::DeletionItem::identifier(OrletCore::DeletionModule::duplicates,
                                                                                    at("Music/Covers/beach.jpg"))));
}

TEST_F(DuplicatesScreen, RevealButtonShowsTheCopy)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    env.setDuplicates({duplicateGroup(5'000'000, {at("p1"), at("p2")})});
    Shown<DuplicatesView> shown(*env.model);
    W::click(searchButton(shown.screen));
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    QTreeView* list = shownTable(shown.screen);
    ASSERT_NE(list, nullptr);
    // The second copy is used, so that revealing the first one of the group by mistake would show
    // in the log.
    const QRect cell = list->visualRect(list->model()->index(rowOf(*list, at("p2")), 0));
    // The button sits at the trailing end of the row; 14 pixels in from the right edge is on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 14, cell.center().y()));
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(at("p2")));
}

} // namespace
} // namespace VeltraneOrlet
