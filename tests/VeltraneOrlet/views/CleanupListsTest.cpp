// The rows of the clean-up lists as their item models give them: what each cell shows, which rows
// can be ticked, the ticks across reloads and the items a hand-over collects. Each list is watched
// by Qt's model tester and checked whole after every change.

#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/RowRoles.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include "tests/VeltraneOrlet/support/widgets/ListChecks.hpp"
#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"

#include <QList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using Cells::Captions;
using Cells::Tone;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads through the list's data() as a view would. A role with no value comes out as an empty
// string, so the same call can check both a text and the absence of one.
QString shown(const QAbstractItemModel& list, int row, int column, int role = Qt::DisplayRole)
{
    return list.data(list.index(row, column), role).toString();
}

// If the cell holds no captions, value() gives an empty Captions, which is what the IsEmpty checks
// below rely on.
Captions captions(const QAbstractItemModel& list, int row, int column)
{
    return list.data(list.index(row, column), Cells::captionsRole).value<Captions>();
}

Tone tone(const QAbstractItemModel& list, int row, int column)
{
    return static_cast<Tone>(list.data(list.index(row, column), Cells::toneRole).toInt());
}

// A missing answer turns into false here, so a row counts as tickable only if the model says so.
bool tickable(const QAbstractItemModel& list, int row, int column = 0)
{
    return list.data(list.index(row, column), Cells::tickableRole).toBool();
}

// Ticks the way a view does, through setData, and returns the model's answer. A list may refuse
// here, as it does for blocked rows and locked copies, while setTicked and setTicks go by
// identifier and are not refused for such rows.
bool tick(QAbstractItemModel& list, int row, bool on = true, int column = 0)
{
    return list.setData(list.index(row, column), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Keeps the order of the items, so that an ElementsAre on the result checks the order of a
// hand-over and not only its content.
std::vector<std::string> ids(const std::vector<OrletCore::DeletionItem>& items)
{
    std::vector<std::string> found;
    for (const auto& item : items) found.push_back(item.id);
    return found;
}

// Works for whichever row type has an `item` member, which lets the large file, empty folder and
// shortcut rows share one consistency check.
template <typename Rows>
std::vector<OrletCore::DeletionItem> itemsOf(const Rows& rows)
{
    std::vector<OrletCore::DeletionItem> items;
    for (const auto& row : rows) items.push_back(row.item);
    return items;
}

// The ranges of rows a list tells its views of, each as (first row, last row), while it lives;
// every one must be of the ticks' cells and roles only.
struct ToldRows {
    explicit ToldRows(QAbstractItemModel& list)
    {
        // The guard is the connection's context object: when it is destroyed with this struct, Qt
        // drops the connection, so the captured `this` is not called afterwards even if the list
        // lives on.
        QObject::connect(&list, &QAbstractItemModel::dataChanged, &guard,
                         [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                             EXPECT_EQ(first.column(), 0);
                             EXPECT_EQ(last.column(), 0);
                             EXPECT_EQ(roles, RowRoles::tickChanges());
                             // Each signal is kept as one entry in the order it came, without
                             // merging. Rows 1 and 2 told by two signals give {1,1}, {2,2}, which
                             // does not equal an expected {1,2}.
                             ranges.emplace_back(first.row(), last.row());
                         });
    }
    // The ranges told since the last call.
    std::vector<std::pair<int, int>> take() { return std::exchange(ranges, {}); }

    QObject guard;
    std::vector<std::pair<int, int>> ranges;
};

// What the rows under a list's `parent` show of their ticks, and the rows the list tells its views
// of: after a switch of ticks, each row that shows otherwise must be told of, and no other.
class TickSight {
public:
    using Parent = std::function<QModelIndex()>;
    // The parent is a function and not a stored index, because an index goes stale when the rows
    // are reset; it is asked again at each reading. The default, an invalid index, stands for the
    // top-level rows.
    explicit TickSight(QAbstractItemModel& list, Parent parent = [] { return QModelIndex(); })
        : list_(list), parent_(std::move(parent))
    {
        QObject::connect(&list, &QAbstractItemModel::dataChanged, &guard_,
                         [this](const QModelIndex& first, const QModelIndex& last, const QList<int>&) {
                             // Row numbers mean something only under their parent, so a signal for
                             // another branch must not be mixed into the set.
                             EXPECT_EQ(first.parent(), parent_());
                             // Ranges are flattened into a set of rows, so it makes no difference
                             // here how rows are grouped or whether one is told twice. ToldRows
                             // checks the exact ranges.
                             for (int row = first.row(); row <= last.row(); ++row) told_.insert(row);
                         });
        // The first reading is what the first step is compared with, so the list must already hold
        // its rows when this object is made.
        seen_ = read();
    }

    // Compares a fresh reading with the last one and demands that the rows told are exactly those
    // that differ. It fails both for a switched row that was not told, which a view would leave
    // painted with its old tick, and for a told row that shows the same as before.
    void switched()
    {
        const std::vector<QVariantList> now = read();
        std::set<int> changed;
        // The size test comes first so that seen_[row] is not read past its end; a row beyond the
        // last reading counts as changed.
        for (std::size_t row = 0; row < now.size(); ++row)
            if (row >= seen_.size() || now[row] != seen_[row]) changed.insert(static_cast<int>(row));
        // The exchange empties told_ even when the expectation fails, so one bad step does not
        // make the following steps fail too.
        EXPECT_EQ(std::exchange(told_, {}), changed) << "the rows told, against those that show otherwise";
        seen_ = now;
    }
    // The rows were replaced; the views read them anew.
    void replaced()
    {
        // A reset already makes views read everything again, so a dataChanged in the same step
        // would be surplus. The set is emptied here as well, ready for the next step.
        EXPECT_EQ(std::exchange(told_, {}), std::set<int>{}) << "rows told of besides the reset";
        seen_ = read();
    }

private:
    // Gives one entry per row: the values of column 0 for the roles in RowRoles::tickChanges(), in
    // that order. Two readings can then be compared row by row with plain equality.
    std::vector<QVariantList> read() const
    {
        std::vector<QVariantList> rows;
        // Asked once per reading, so all rows of one reading belong to the same parent.
        const QModelIndex parent = parent_();
        for (int row = 0; row < list_.rowCount(parent); ++row) {
            QVariantList shown;
            for (const int role : RowRoles::tickChanges()) shown.push_back(list_.index(row, 0, parent).data(role));
            rows.push_back(shown);
        }
        return rows;
    }

    // Only a reference, so the list must outlive this object's readings.
    QAbstractItemModel& list_;
    Parent parent_;
    QObject guard_;
    // What each row showed at the last check, by row number.
    std::vector<QVariantList> seen_;
    // The rows told of since the last check.
    std::set<int> told_;
};

// A change of a list's ticks or rows, and the ticks it leaves.
struct TickStep {
    // Names the step in the failure output.
    std::string what;
    std::function<void()> act;
    // The whole set expected after the step, not just what it changed. It also holds identifiers
    // that no row has, since ticks outlive their rows.
    Ticks::Ids ticked;
    // True for steps that reset the rows. Row numbers before and after such a step cannot be
    // compared, so the sight then starts from a new reading instead of looking for differences.
    bool replacesRows = false;
};

// Takes `list` through `steps`; after each, its ticks are the step's, the rows that show otherwise
// were told of and no other, the list agrees whole with its source (`consistent`), and a move
// button counts the ticks.
void takeThrough(TickableModel& list, TickSight& sight, AppModel& model, const std::vector<TickStep>& steps,
                 const std::function<void()>& consistent)
{
    // The button is connected once, before the first step, and not touched again, so its text and
    // state must follow the list by themselves.
    MoveButton button(nullptr);
    handOver(button, model, {.lists = {&list}});
    for (const TickStep& step : steps) {
        // Without the trace a failure would only point at the shared lines below, not at the step
        // that caused it.
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(list.ticks().ids(), step.ticked);
        if (step.replacesRows) sight.replaced();
        else sight.switched();
        consistent();
        // The count is of ticks, not of rows: with the single tick of a row that is gone the
        // button reads "Move 1 to Trash…" and is enabled.
        EXPECT_EQ(button.text(), QStringLiteral("Move %1 to Trash\u2026").arg(step.ticked.size()));
        EXPECT_EQ(button.isEnabled(), !step.ticked.empty());
    }
}

// The row under `parent` whose cells reveal `path`; -1 for none.
int rowRevealing(const QAbstractItemModel& list, const std::string& path, const QModelIndex& parent = {})
{
    // Looks through the columns too, as the cell that reveals the path need not be in the first
    // one. The first matching row wins.
    for (int row = 0; row < list.rowCount(parent); ++row)
        for (int column = 0; column < list.columnCount(parent); ++column)
            if (list.index(row, column, parent).data(Cells::revealRole).toByteArray().toStdString() == path) return row;
    return -1;
}

// Starts each test with a finished scan and a model of its own. A test then puts rows into `env`,
// loads them and builds the list it checks on top of env.model.
class CleanupLists : public ::testing::Test {
protected:
    // The assertion stops a test whose scan did not finish, instead of letting it go on to check
    // lists that were not filled.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(env.finishScan()); }
    // Paths lie under the fixture's home folder, which is why the lists show them with "~".
    std::string at(const std::string& relative) const { return env.home() + "/" + relative; }

    // Each list against the model's rows it shows.
    void expectConsistent(LargeOldModel& list) { ListChecks::expectConsistent(list, itemsOf(env.model->largeOldRows())); }
    void expectConsistent(EmptyFolderModel& list)
    {
        ListChecks::expectConsistent(list, itemsOf(env.model->emptyFolderRows()));
    }
    void expectConsistent(BrokenShortcutModel& list)
    {
        ListChecks::expectConsistent(list, itemsOf(env.model->brokenShortcutRows()));
    }
    // Duplicates are compared with whole groups and not with items, because the list also has
    // section rows and its locks depend on the other copies of a group.
    void expectConsistent(DuplicatesModel& list) { ListChecks::expectConsistent(list, env.model->duplicateGroups()); }

    // A member, so it is destroyed after the list models, which are locals of the test bodies and
    // are built on env.model.
    CleanupModel env;
};

TEST_F(CleanupLists, LargeOldCells)
{
    auto three = largeOldRow(at("Movies/trip.mov"), 2'500'000'000);
    // One process more than the cell shows, to prove that the text stops after two.
    three.openBy = {{1, "vlc"}, {2, "ffmpeg"}, {3, "mpv"}};
    auto outside = largeOldRow("/opt/big.iso", 150'000'000);
    // Only the source differs from the first row, so the two date cells below must differ in their
    // ending alone.
    outside.lastUsed.source = OrletCore::LastUsed::Source::lastModified;
    env.setLargeOld({three, outside});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    ASSERT_EQ(list.rowCount(), 2);
    expectConsistent(list);

    EXPECT_EQ(shown(list, 0, LargeOldModel::name), "trip.mov");
    // Sizes use decimal units: 2,500,000,000 bytes divided by 10^9 is 2.5, where binary units
    // would give about 2.3.
    EXPECT_EQ(shown(list, 0, LargeOldModel::size), "2.5 GB");
    EXPECT_EQ(shown(list, 0, LargeOldModel::lastUsed), QStringLiteral("Mar 4, 2025 \u00b7 last opened"));
    EXPECT_EQ(shown(list, 1, LargeOldModel::lastUsed), QStringLiteral("Mar 4, 2025 \u00b7 last modified"));
    EXPECT_EQ(shown(list, 0, LargeOldModel::kind), "Video");
    EXPECT_EQ(shown(list, 0, LargeOldModel::openBy), "vlc, ffmpeg") << "a third process is neither shown nor counted";
    EXPECT_EQ(tone(list, 0, LargeOldModel::openBy), Tone::primary);
    // With no process the cell shows a dash in the tertiary tone, so that a missing value looks
    // different from a real one.
    EXPECT_EQ(shown(list, 1, LargeOldModel::openBy), QStringLiteral("\u2014"));
    EXPECT_EQ(tone(list, 1, LargeOldModel::openBy), Tone::tertiary);

    // The location is the parent folder with the home as "~"; a click reveals the item itself.
    EXPECT_EQ(shown(list, 0, LargeOldModel::location), "~/Movies");
    EXPECT_EQ(list.data(list.index(0, LargeOldModel::location), Cells::revealRole).toByteArray().toStdString(),
              at("Movies/trip.mov"));
    EXPECT_EQ(tone(list, 0, LargeOldModel::location), Tone::accent);
    // Outside the home folder there is nothing to shorten, so the parent folder is shown as it
    // stands.
    EXPECT_EQ(shown(list, 1, LargeOldModel::location), "/opt");
}

TEST_F(CleanupLists, LargeOldHidesBlockedRowsUntilSystemItemsAreShown)
{
    // The third argument is the reason a row is blocked. The blocked row stands in the middle, so
    // hiding it must move the row after it up.
    env.setLargeOld({largeOldRow(at("a.dmg"), 900'000'000), largeOldRow(at("b.vmdk"), 800'000'000, "Managed by Parallels"),
                     largeOldRow(at("c.zip"), 700'000'000)});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    EXPECT_EQ(list.rowCount(), 2);
    // "c.zip" is the third row of the model but the second of the list, so list rows and model
    // rows must not be taken for the same numbers.
    EXPECT_EQ(shown(list, 1, LargeOldModel::name), "c.zip");
    expectConsistent(list);

    // The switch acts on the list already built: the hidden row comes back at its own place
    // between the others, with no new load.
    list.setShowSystemItems(true);
    ASSERT_EQ(list.rowCount(), 3);
    expectConsistent(list);
    EXPECT_EQ(shown(list, 1, LargeOldModel::name), "b.vmdk");
    EXPECT_EQ(captions(list, 1, LargeOldModel::name), (Captions{{"Managed by Parallels", 1}}));
    EXPECT_THAT(captions(list, 0, LargeOldModel::name), IsEmpty());
    EXPECT_FALSE(tickable(list, 1));
    // The row loses its tick box but stays enabled. A disabled row could not be reached to read
    // the reason in its tooltip.
    EXPECT_FALSE(list.flags(list.index(1, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(list.flags(list.index(1, 0)).testFlag(Qt::ItemIsEnabled)) << "the keys reach it, to say why";
    EXPECT_THAT(shown(list, 1, 0, Qt::ToolTipRole).toStdString(), ::testing::HasSubstr("Managed by Parallels"));
    EXPECT_FALSE(tick(list, 1)) << "a blocked row cannot be ticked";
    EXPECT_TRUE(list.ticks().empty());
    EXPECT_TRUE(tickable(list, 0));
    // Ticked just before the blocked row is hidden again, so the check after the switch also
    // covers a tick that has to survive it.
    ASSERT_TRUE(tick(list, 0));
    expectConsistent(list);
    list.setShowSystemItems(false);
    expectConsistent(list);
    // A row that is not blocked has no reason to give, so its tooltip is empty.
    EXPECT_TRUE(shown(list, 0, 0, Qt::ToolTipRole).isEmpty());
}

TEST_F(CleanupLists, TicksOutliveReloadsAndHandOverInTheModelsOrder)
{
    env.setLargeOld({largeOldRow(at("a"), 900), largeOldRow(at("b"), 800), largeOldRow(at("c"), 700)});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    int changes = 0;
    QObject::connect(&list, &ItemsModel::ticksChanged, [&] { ++changes; });
    // The last row is ticked before the first, so that the order of ticking and the order of the
    // rows differ.
    ASSERT_TRUE(tick(list, 2));
    expectConsistent(list);
    ASSERT_TRUE(tick(list, 0));
    expectConsistent(list);
    EXPECT_EQ(list.data(list.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(changes, 2);
    EXPECT_THAT(ids(list.tickedItems()), ElementsAre("largeOld:" + at("a"), "largeOld:" + at("c")))
        << "the model's order, not the order of ticking";

    // The ticked "c" leaves the list; its tick stays counted but hands nothing over.
    env.setLargeOld({largeOldRow(at("b"), 800), largeOldRow(at("a"), 600)});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.ticks().size(), 2u);
    // "a" was row 0 and is now row 1. The tick goes by identifier, so it moved along with the
    // item.
    EXPECT_EQ(list.data(list.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_THAT(ids(list.tickedItems()), ElementsAre("largeOld:" + at("a")));
    expectConsistent(list);

    list.clearTicks();
    EXPECT_TRUE(list.ticks().empty());
    // Two clicks and one clear make three. The reload in between changed no tick and so added
    // nothing.
    EXPECT_EQ(changes, 3);
    expectConsistent(list);

    // Ticks of rows that are not there, on an empty list: nothing to show them, and nothing wrong.
    env.setLargeOld({});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    list.setTicked("largeOld:" + at("b"), true);
    // The signal is about the set of ticks, not about rows, so it comes even when no row can show
    // the change.
    EXPECT_EQ(changes, 4);
    expectConsistent(list);
}

// A tick tells of its own row alone, and ticks set or cleared at once of the rows they change, each
// run of them as one range: a range over rows that did not change would have the views measure
// them all again, which took seconds in a long list.
TEST_F(CleanupLists, TicksTellOfTheRowsTheyChangeOnly)
{
    std::vector<OrletCore::LargeOldQuery::Row> rows;
    // Row i holds the item "f" with the number i, which lets the identifiers and the expected
    // ranges below use the same numbers.
    for (int i = 0; i < 8; ++i) rows.push_back(largeOldRow(at("f" + std::to_string(i)), 1000 - i));
    env.setLargeOld(rows);
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    ToldRows told(list);
    // Builds the set of ticks for the given row numbers, in the identifier form that LargeOldModel
    // uses.
    const auto idsOf = [&](std::initializer_list<int> picked) {
        Ticks::Ids ids;
        for (const int i : picked) ids.insert("largeOld:" + at("f" + std::to_string(i)));
        return ids;
    };
    using Ranges = std::vector<std::pair<int, int>>;

    ASSERT_TRUE(tick(list, 2));
    EXPECT_EQ(told.take(), (Ranges{{2, 2}})) << "a click";
    list.setTicked("largeOld:" + at("f5"), true);
    EXPECT_EQ(told.take(), (Ranges{{5, 5}}));
    list.setTicked("largeOld:" + at("gone"), true);
    EXPECT_EQ(told.take(), Ranges{}) << "a tick of no row listed tells of none";

    // Going from the ticks `from` to the ticks `to` in one call must tell exactly the ranges
    // `told`.
    struct Case {
        Ticks::Ids from, to;
        Ranges told;
    };
    // What counts is whether a row switched, not in which direction. From 0, 1, 3 to 1, 2, 3, 4,
    // rows 1 and 3 keep their ticks, which leaves three single rows. From 0, 3 to 1, 2, two rows
    // go off and two go on, but all four are neighbours and make the one range 0 to 3.
    const Case cases[] = {
        {{}, idsOf({0, 1, 3, 5, 6}), {{0, 1}, {3, 3}, {5, 6}}},
        {idsOf({0, 1, 3, 5, 6}), {}, {{0, 1}, {3, 3}, {5, 6}}}, // a clear, as after a move
        {idsOf({0, 1, 3}), idsOf({1, 2, 3, 4}), {{0, 0}, {2, 2}, {4, 4}}},
        {idsOf({0, 3}), idsOf({1, 2}), {{0, 3}}},
        {{}, idsOf({0, 1, 2, 3, 4, 5, 6, 7}), {{0, 7}}},
    };
    for (const Case& c : cases) {
        // Replaces the whole set, so neither the ticks made above nor those of the case before
        // reach into this one.
        list.setTicks(c.from);
        // Throws away the ranges told by the preparation, so that only the switch itself is
        // measured.
        told.take();
        // An empty target goes through clearTicks, so that both ways of changing many ticks at
        // once are held to the same ranges.
        if (c.to.empty()) list.clearTicks();
        else list.setTicks(c.to);
        EXPECT_EQ(told.take(), c.told) << c.from.size() << " ticks to " << c.to.size();
        expectConsistent(list);
    }
}

// Each row keeps the tick it shows: clicks, ticks by identifier, every tick set or cleared at
// once, and rows replaced, reordered or hidden must leave each row showing its identifier's tick,
// and tell the views of each row that switched.
TEST_F(CleanupLists, EveryChangeOfTicksOrRowsShowsAndTellsEachRowsTick)
{
    const auto row = [&](const std::string& name, std::optional<std::string> blocked = std::nullopt) {
        return largeOldRow(at(name), 1000, std::move(blocked));
    };
    const auto id = [&](const std::string& name) { return "largeOld:" + at(name); };
    env.setLargeOld({row("a"), row("b"), row("c", "Managed by Parallels"), row("d"), row("e"), row("f")});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    // Done before the sight is made, so its first reading already includes the blocked row "c".
    list.setShowSystemItems(true);
    ListChecks::Watch watch(list);
    TickSight sight(list);
    // The row is looked up when the step runs, not when the table is written, so a click still
    // finds its item after a reorder. The name and state are captured by copy because the
    // arguments are gone by then.
    const auto click = [&](const std::string& name, bool on = true) {
        return [&, name, on] { EXPECT_TRUE(tick(list, rowRevealing(list, at(name)), on)); };
    };
    // Holds its own copy of the rows until the step runs, then sets and loads them as a new result
    // while the list stays alive.
    const auto replace = [&](std::vector<OrletCore::LargeOldQuery::Row> rows) {
        return [&, rows] {
            env.setLargeOld(rows);
            env.loadLargeOld();
        };
    };
    // All the rows but the blocked "c", which a later step ticks by its identifier while it is
    // hidden.
    const Ticks::Ids every{id("a"), id("b"), id("d"), id("e"), id("f")};

    // The steps build on each other, so their order matters. After the reorder "d" and "e" have no
    // row but stay ticked. Hiding "c" moves "b" from row 4 to row 3, and the click after it must
    // land there. Ticking the hidden "c" changes no visible row, so none may be told, yet the
    // button goes from five ticks to six.
    takeThrough(list, sight, *env.model,
                {
                    {"a click", click("a"), {id("a")}},
                    {"another click", click("e"), {id("a"), id("e")}},
                    {"a tick by identifier", [&] { list.setTicked(id("d"), true); }, {id("a"), id("d"), id("e")}},
                    {"a click off", click("a", false), {id("d"), id("e")}},
                    {"every row", [&] { list.setTicks(every); }, every},
                    {"the same ticks again", [&] { list.setTicks(every); }, every},
                    {"a tick of no row", [&] { list.setTicked(id("gone"), true); }, {id("a"), id("b"), id("d"), id("e"), id("f"), id("gone")}},
                    {"rows reordered and replaced", replace({row("f"), row("x"), row("a"), row("c", "Managed by Parallels"), row("b")}),
                     {id("a"), id("b"), id("d"), id("e"), id("f"), id("gone")}, true},
                    {"a click of a row that moved", click("a", false), {id("b"), id("d"), id("e"), id("f"), id("gone")}},
                    {"system items hidden", [&] { list.setShowSystemItems(false); }, {id("b"), id("d"), id("e"), id("f"), id("gone")}, true},
                    {"a hidden row ticked", [&] { list.setTicked(id("c"), true); }, {id("b"), id("c"), id("d"), id("e"), id("f"), id("gone")}},
                    {"a click of a row the hidden one moved", click("b", false), {id("c"), id("d"), id("e"), id("f"), id("gone")}},
                    {"system items shown", [&] { list.setShowSystemItems(true); }, {id("c"), id("d"), id("e"), id("f"), id("gone")}, true},
                    {"ticks swapped at once", [&] { list.setTicks({id("x"), id("b"), id("gone")}); }, {id("x"), id("b"), id("gone")}},
                    {"every tick cleared", [&] { list.clearTicks(); }, {}},
                    {"nothing to clear", [&] { list.clearTicks(); }, {}},
                    {"ticks of no row only", [&] { list.setTicks({id("gone")}); }, {id("gone")}},
                },
                [&] { expectConsistent(list); });
}

TEST_F(CleanupLists, HiddenTickedRowsAreHandedOverToo)
{
    // The second row is blocked and therefore not in the list, as system items are hidden unless
    // asked for.
    env.setLargeOld({largeOldRow(at("a"), 900), largeOldRow(at("b"), 800, "Changed since the scan \u2014 scan again")});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    list.setTicked("largeOld:" + at("b"), true); // ticked before it became blocked
    // Ticked last but expected first, because the hand-over follows the model's order.
    list.setTicked("largeOld:" + at("a"), true);
    expectConsistent(list);
    EXPECT_THAT(ids(list.tickedItems()), ElementsAre("largeOld:" + at("a"), "largeOld:" + at("b")))
        << "the model drops the blocked one, not the list";
}

TEST_F(CleanupLists, EmptyFolderCells)
{
    // The second argument is the number of empty folders: one for a folder on its own, more for a
    // nest of them. The last row is blocked as well, to show both kinds of caption together.
    env.setTidy({emptyFolderRow(at("Projects/old"), 1), emptyFolderRow(at("Projects/nest"), 3),
                 emptyFolderRow(at("Library/kept"), 2, "Inside a protected folder")},
                {});
    ASSERT_NO_FATAL_FAILURE(env.loadTidy());
    EmptyFolderModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    ASSERT_EQ(list.rowCount(), 3) << "blocked rows are listed";
    expectConsistent(list);

    EXPECT_THAT(captions(list, 0, EmptyFolderModel::name), IsEmpty()) << "one empty folder has no count line";
    EXPECT_EQ(captions(list, 1, EmptyFolderModel::name), (Captions{{"holds 3 empty folders", 0}}));
    // The count comes before the reason, and each caption carries its own number, so the two lines
    // can be told apart by more than their text.
    EXPECT_EQ(captions(list, 2, EmptyFolderModel::name),
              (Captions{{"holds 2 empty folders", 0}, {"Inside a protected folder", 1}}));
    EXPECT_FALSE(tickable(list, 2));
    EXPECT_EQ(shown(list, 1, EmptyFolderModel::size), "about 12 KB");
    EXPECT_EQ(shown(list, 1, EmptyFolderModel::modified), "Nov 20, 2024");
    EXPECT_EQ(shown(list, 1, EmptyFolderModel::location), "~/Projects");
}

TEST_F(CleanupLists, BrokenShortcutCells)
{
    // Three kinds of original: one with a path outside the home folder, one with no known path,
    // and one inside the home folder.
    env.setTidy({}, {shortcutRow(at("Desktop/Report alias"), "/Volumes/Backup/Report.pdf", "On a disk that is not connected: Backup"),
                     shortcutRow(at("Desktop/old link"), std::nullopt, std::nullopt, "The original is in the Trash"),
                     shortcutRow(at("Desktop/plain"), at("gone.txt"))});
    ASSERT_NO_FATAL_FAILURE(env.loadTidy());
    BrokenShortcutModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    ASSERT_EQ(list.rowCount(), 3);
    expectConsistent(list);

    EXPECT_EQ(captions(list, 0, BrokenShortcutModel::name), (Captions{{"On a disk that is not connected: Backup", 2}}));
    EXPECT_EQ(captions(list, 1, BrokenShortcutModel::name), (Captions{{"The original is in the Trash", 0}}));
    EXPECT_THAT(captions(list, 2, BrokenShortcutModel::name), IsEmpty());
    EXPECT_EQ(shown(list, 0, BrokenShortcutModel::pointedAt), "/Volumes/Backup/Report.pdf");
    // With no known path the cell shows the same dash as other empty cells.
    EXPECT_EQ(shown(list, 1, BrokenShortcutModel::pointedAt), QStringLiteral("\u2014"));
    // The original's path is shortened with "~" just like the locations, while the one under
    // /Volumes above stays whole.
    EXPECT_EQ(shown(list, 2, BrokenShortcutModel::pointedAt), "~/gone.txt");
    // A shortcut's location is its own path.
    EXPECT_EQ(shown(list, 1, BrokenShortcutModel::location), "~/Desktop/old link");
}

TEST_F(CleanupLists, RecordTextIsPlainInTooltips)
{
    // Markup stands in both the file name and the reason, since the two reach different tooltips.
    env.setLargeOld({largeOldRow(at("<b>x<b>&.mov"), 900, "<i>Managed</i> & kept")});
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    LargeOldModel list(*env.model, nullptr);
    // The row is blocked, so without this the list would be empty and there would be no row 0 to
    // read.
    list.setShowSystemItems(true);
    // Qt shows a tooltip that looks like markup as rich text. Unescaped, the tags would format the
    // text instead of being read, so they must arrive as entities.
    EXPECT_THAT(shown(list, 0, 0, Qt::ToolTipRole).toStdString(), ::testing::HasSubstr("&lt;i&gt;Managed&lt;/i&gt; &amp; kept"));
    EXPECT_THAT(shown(list, 0, LargeOldModel::location, Qt::ToolTipRole).toStdString(), ::testing::Not(::testing::HasSubstr("<b>")));
    EXPECT_EQ(shown(list, 0, LargeOldModel::name), "<b>x<b>&.mov") << "the cell paints it as it stands";
}

// Duplicates: the section rows and the lock.

class DuplicateLists : public CleanupLists {
protected:
    // Copies two levels below the home folder, where the safety policy lets them go.
    std::string at(const std::string& relative) const { return env.home() + "/Copies/" + relative; }
    int rowOf(const DuplicatesModel& list, const std::string& path)
    {
        // Copies are top-level rows and reveal their path in column 0. A section row does not
        // match, so the result is the row of a copy.
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.data(list.index(row), Cells::revealRole).toByteArray().toStdString() == path) return row;
        return -1;
    }
    // A lock is read from the outside, as a copy that cannot be ticked. The path must be one of
    // the listed copies for the answer to mean anything.
    bool locked(const DuplicatesModel& list, const std::string& path) { return !tickable(list, rowOf(list, path)); }
    bool tickPath(DuplicatesModel& list, const std::string& path, bool on = true)
    {
        return tick(list, rowOf(list, path), on);
    }
};

TEST_F(DuplicateLists, SectionsAndRows)
{
    // The third argument is the copy suggested to be kept, here the second one.
    auto shared = duplicateGroup(5'000'000, {at("a/one.bin"), at("b/one.bin")}, at("b/one.bin"));
    // Set on one copy only, so the note about shared storage must show on that row and not on its
    // neighbour.
    shared.files[0].mayShareBlocks = true;
    env.setDuplicates({shared, duplicateGroup(1'200'000, {at("x"), at("y"), at("z")})});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    DuplicatesModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    // One section row and two copies, then one section row and three copies: seven rows, with the
    // sections at 0 and 3.
    ASSERT_EQ(list.rowCount(), 2 + 1 + 3 + 1);
    expectConsistent(list);

    EXPECT_TRUE(list.data(list.index(0), DuplicatesModel::sectionRole).toBool());
    EXPECT_EQ(shown(list, 0, 0), QStringLiteral("2 copies \u00b7 5 MB each"));
    // Only the copies beyond the first count as extra: two copies of 5 MB leave one extra, 5 MB.
    EXPECT_EQ(shown(list, 0, 0, DuplicatesModel::trailingRole), "about 5 MB in extra copies");
    // Three copies of 1.2 MB leave two extra, 2.4 MB, which is shown rounded as 2.
    EXPECT_EQ(shown(list, 3, 0, DuplicatesModel::trailingRole), "about 2 MB in extra copies");

    EXPECT_EQ(shown(list, 1, 0), "~/Copies/a/one.bin");
    EXPECT_EQ(captions(list, 1, 0),
              (Captions{{"Modified Jun 7, 2025, 2:05 PM", 1}, {"May share storage; moving it may free less", 1}}));
    EXPECT_EQ(captions(list, 2, 0).size(), 1);
    EXPECT_FALSE(list.data(list.index(1), DuplicatesModel::suggestedKeepRole).toBool());
    EXPECT_TRUE(list.data(list.index(2), DuplicatesModel::suggestedKeepRole).toBool());

    // Another search: fewer groups, and the ticks of copies that are gone stay until cleared.
    ASSERT_TRUE(tick(list, 4));
    expectConsistent(list);
    env.setDuplicates({duplicateGroup(1'200'000, {at("y"), at("z")})});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    ASSERT_EQ(list.rowCount(), 1 + 2);
    expectConsistent(list);
    env.setDuplicates({});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    EXPECT_EQ(list.rowCount(), 0);
    expectConsistent(list);
    // Clears a tick that no row shows, on a list without rows.
    list.clearTicks();
    expectConsistent(list);
}

TEST_F(DuplicateLists, TheLastCopyOfAGroupIsLocked)
{
    // A group of two locks after one tick and a group of three after two, so the pair covers both
    // the first and a later tick.
    env.setDuplicates({duplicateGroup(10, {at("p1"), at("p2")}), duplicateGroup(10, {at("t1"), at("t2"), at("t3")})});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    DuplicatesModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    EXPECT_FALSE(locked(list, at("p2")));
    expectConsistent(list);

    ASSERT_TRUE(tickPath(list, at("p1")));
    expectConsistent(list);
    // With "p1" ticked, "p2" is the only copy left unticked in its group, so it may no longer be
    // ticked.
    EXPECT_TRUE(locked(list, at("p2")));
    EXPECT_EQ(shown(list, rowOf(list, at("p2")), 0, Qt::ToolTipRole), "One copy always stays");
    EXPECT_FALSE(tickPath(list, at("p2"))) << "the last copy cannot be ticked away";
    EXPECT_FALSE(locked(list, at("p1"))) << "a ticked copy is never locked";
    ASSERT_TRUE(tickPath(list, at("p1"), false));
    // Taking the tick back leaves two unticked copies, and the lock goes with it.
    EXPECT_FALSE(locked(list, at("p2")));
    expectConsistent(list);

    ASSERT_TRUE(tickPath(list, at("t1")));
    // One tick in a group of three leaves two copies, so neither of them is locked yet.
    EXPECT_FALSE(locked(list, at("t3")));
    expectConsistent(list);
    ASSERT_TRUE(tickPath(list, at("t3")));
    EXPECT_TRUE(locked(list, at("t2")));
    expectConsistent(list);
    EXPECT_FALSE(locked(list, at("p1"))) << "another group is not touched";
    // Only "t1" and "t3" remain: "p1" was unticked again and the refused click on "p2" left
    // nothing behind.
    EXPECT_EQ(list.ticks().size(), 2u);
}

// A tick tells of its copy's row and of the rows of the copies it locks or unlocks.
TEST_F(DuplicateLists, TicksTellOfTheCopiesTheyTickLockOrUnlock)
{
    // Rows: 0 a section, 1 p1, 2 p2, 3 a section, 4 t1, 5 t2, 6 t3.
    env.setDuplicates({duplicateGroup(10, {at("p1"), at("p2")}), duplicateGroup(10, {at("t1"), at("t2"), at("t3")})});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    DuplicatesModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    ToldRows told(list);
    using Ranges = std::vector<std::pair<int, int>>;

    ASSERT_TRUE(tickPath(list, at("p1")));
    // Row 1 gets the tick and row 2 the lock. Both changes are told as a single range.
    EXPECT_EQ(told.take(), (Ranges{{1, 2}})) << "p2 is locked now";
    ASSERT_TRUE(tickPath(list, at("t1")));
    EXPECT_EQ(told.take(), (Ranges{{4, 4}})) << "two copies stay: nothing locks";
    ASSERT_TRUE(tickPath(list, at("t3")));
    // The click is on "t3" in row 6, and "t2" above it in row 5 locks. "t1" in row 4 keeps its
    // tick and is not told of.
    EXPECT_EQ(told.take(), (Ranges{{5, 6}})) << "t2 is locked now";
    list.clearTicks();
    // The clear unticks "p1", "t1" and "t3" and unlocks "p2" and "t2". The section in row 3 shows
    // no tick, so it splits the five copies into two ranges.
    EXPECT_EQ(told.take(), (Ranges{{1, 2}, {4, 6}})) << "not the groups' sections";
    expectConsistent(list);
}

// The lock of a group's last copy follows every change of ticks or groups, and each copy whose
// tick or lock switched is told of.
TEST_F(DuplicateLists, EveryChangeOfTicksOrGroupsShowsAndTellsEachCopysTickAndLock)
{
    // Turns lists of short names into groups, one group per inner list, with the copies in the
    // order given.
    const auto groups = [&](const std::vector<std::vector<std::string>>& copies) {
        std::vector<OrletCore::DuplicateGroup> made;
        for (const auto& names : copies) {
            std::vector<std::string> paths;
            for (const std::string& name : names) paths.push_back(at(name));
            made.push_back(duplicateGroup(10, paths));
        }
        return made;
    };
    env.setDuplicates(groups({{"p1", "p2"}, {"t1", "t2", "t3"}, {"u1", "u2"}}));
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    DuplicatesModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    TickSight sight(list);
    // Finds the copy's row only when the step runs, so it still works after the groups were
    // reordered.
    const auto click = [&](const std::string& name, bool on = true) {
        return [&, name, on] { EXPECT_TRUE(tickPath(list, at(name), on)); };
    };
    // Duplicates are ticked by their bare path, unlike the large files, whose identifiers have a
    // prefix.
    const auto ids = [&](std::initializer_list<const char*> names) {
        Ticks::Ids made;
        for (const char* name : names) made.insert(at(name));
        return made;
    };
    const auto replace = [&](std::vector<OrletCore::DuplicateGroup> made) {
        return [&, made] {
            env.setDuplicates(made);
            env.loadDuplicates();
        };
    };

    // The swap from "p1", "t2" to "p1", "t1", "t3", "u2" has to tell of three things at once: "t1"
    // and "t3" go on, "t2" goes off and locks, and "u1" locks. Unticking "t1" then frees "t2".
    // Later "t3" stands in a group of four, where "t2" and "t4" must be ticked too before "t1"
    // locks. When groups go, the ticks on "u2" and "p1" stay without a row.
    takeThrough(list, sight, *env.model,
                {
                    {"a click that locks the other copy", click("p1"), ids({"p1"})},
                    {"a click in a group of three", click("t2"), ids({"p1", "t2"})},
                    {"ticks swapped at once", [&] { list.setTicks(ids({"p1", "t1", "t3", "u2"})); }, ids({"p1", "t1", "t3", "u2"})},
                    {"an untick by path that unlocks", [&] { list.setTicked(at("t1"), false); }, ids({"p1", "t3", "u2"})},
                    {"groups reordered and replaced", replace(groups({{"u1", "u2"}, {"t3", "t1", "t2", "t4"}, {"p2", "p1"}})),
                     ids({"p1", "t3", "u2"}), true},
                    {"a click of a copy that moved", click("t2"), ids({"p1", "t2", "t3", "u2"})},
                    {"a click that locks the last copy of four", click("t4"), ids({"p1", "t2", "t3", "t4", "u2"})},
                    {"every tick cleared", [&] { list.clearTicks(); }, {}},
                    {"every copy but the first", [&] { list.setTicks(ids({"u2", "t1", "t2", "t4", "p1"})); }, ids({"u2", "t1", "t2", "t4", "p1"})},
                    {"a group gone", replace(groups({{"t3", "t1", "t2", "t4"}})), ids({"u2", "t1", "t2", "t4", "p1"}), true},
                    {"every tick cleared again", [&] { list.clearTicks(); }, {}},
                },
                [&] { expectConsistent(list); });
}

TEST_F(DuplicateLists, TickedCopiesBecomeItemsThatKeepACopy)
{
    env.setDuplicates({duplicateGroup(10, {at("p1"), at("p2")}, at("p2")), duplicateGroup(20, {at("t1"), at("t2"), at("t3")})});
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    DuplicatesModel list(*env.model, nullptr);
    ListChecks::Watch watch(list);
    // Ticked out of order and across both groups, so that the order of the items below can only
    // come from the groups.
    ASSERT_TRUE(tickPath(list, at("t3")));
    ASSERT_TRUE(tickPath(list, at("p1")));
    ASSERT_TRUE(tickPath(list, at("t1")));
    list.setTicked(at("gone"), true); // of no current group
    expectConsistent(list);

    const auto items = list.tickedItems();
    EXPECT_THAT(ids(items), ElementsAre("duplicates:" + at("p1"), "duplicates:" + at("t1"), "duplicates:" + at("t3")));
    ASSERT_EQ(items.size(), 3u);
    // Stops the test before the next line reads through an empty `keep`.
    ASSERT_TRUE(items[0].keep);
    // Each item names the copy that stays, here the one left unticked in its group.
    EXPECT_EQ(items[0].keep->path, at("p2"));
    EXPECT_EQ(items[1].keep->path, at("t2"));

    // A group whose every copy is ticked (possible only from outside the list) gives nothing.
    list.setTicked(at("p2"), true);
    // With "p1" and "p2" both ticked there is no copy left to keep, so the whole group drops out
    // while the other group's items stay. The tick on "gone" belongs to no group and gives no item
    // either.
    EXPECT_THAT(ids(list.tickedItems()), ElementsAre("duplicates:" + at("t1"), "duplicates:" + at("t3")));
    expectConsistent(list);
}

// The Uninstall plan's list: the ticked size follows the ticks its rows show, also once another
// plan of the same identifiers, reordered or measured anew, replaces the rows.
TEST_F(CleanupLists, ThePlansTickedSizeFollowsEveryChangeOfTicksOrItems)
{
    const auto planItem = [&](const std::string& name, std::uint64_t bytes, std::optional<std::string> blocked = std::nullopt) {
        OrletCore::DeletionItem made = item(OrletCore::DeletionModule::uninstall, at(name), std::move(blocked));
        made.estimatedBytes = bytes;
        return made;
    };
    const auto id = [&](const std::string& name) { return "uninstall:" + at(name); };
    // Kept beside the list as the source it is checked against; the replacing steps below change
    // both.
    std::optional<OrletCore::UninstallPlan> plan = OrletCore::UninstallPlan{};
    plan->items = {planItem("A", 100), planItem("B", 200, "Open in Mail"), planItem("C", 400), planItem("D", 800)};
    // Gives the plan something besides its items, so the list is not made of deletion items alone.
    plan->systemLeftovers.push_back({.path = "/Library/Preferences/com.example.a.plist", .folder = "/Library/Preferences"});
    PlanModel list;
    // The rows must be in place before the sight takes its first reading.
    list.reset(plan);
    ListChecks::Watch watch(list);
    // The items lie one level down, under the first top-level row. That index is looked up at each
    // reading because a reset makes an older one stale.
    TickSight sight(list, [&] { return list.index(0, 0); });
    // Uses setData directly, as tick() reaches top-level rows only.
    const auto click = [&](const std::string& name, bool on = true) {
        return [&, name, on] {
            const QModelIndex items = list.index(0, 0);
            EXPECT_TRUE(list.setData(list.index(rowRevealing(list, at(name), items), 0, items), on ? Qt::Checked : Qt::Unchecked,
                                     Qt::CheckStateRole));
        };
    };
    const auto replace = [&](std::optional<OrletCore::UninstallPlan> next) {
        return [&, next] {
            // The plan is replaced together with the rows, since the check after each step
            // compares the list with this variable.
            plan = next;
            list.reset(plan);
        };
    };
    // "D" and "A" come back in another order with other sizes, "B" and "C" are gone and "E" is
    // new. A size remembered from the old plan would show up as a wrong sum.
    OrletCore::UninstallPlan remeasured;
    remeasured.items = {planItem("D", 1600), planItem("A", 50), planItem("E", 3200)};

    // The ticked size goes 500 for "A" and "C", 1300 with "D", and 1200 without "A". With the new
    // plan "C" has no item and "D" measures 1600, so the sum is 1600, then 1650 once "A" with its
    // new 50 is ticked, and 0 after the clear.
    takeThrough(list, sight, *env.model,
                {
                    {"the preset", [&] { list.setTicks({id("A"), id("C")}); }, {id("A"), id("C")}},
                    {"a click", click("D"), {id("A"), id("C"), id("D")}},
                    {"a click off", click("A", false), {id("C"), id("D")}},
                    {"items reordered and measured anew", replace(remeasured), {id("C"), id("D")}, true},
                    {"a click of an item that moved", click("A"), {id("A"), id("C"), id("D")}},
                    {"every tick cleared", [&] { list.clearTicks(); }, {}},
                    {"no plan", replace(std::nullopt), {}, true},
                    {"ticks of no item", [&] { list.setTicks({id("A")}); }, {id("A")}},
                },
                [&] { ListChecks::expectConsistent(list, plan); });
    // "A" is still ticked, and the button counts it, but without a plan there is no item whose
    // size could be added.
    EXPECT_EQ(list.tickedBytes(), 0u);
}

} // namespace
} // namespace VeltraneOrlet
