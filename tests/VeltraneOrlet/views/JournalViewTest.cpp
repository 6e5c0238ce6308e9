// The Journal screen: grouping by session, and put back of an entry or a session through the
// model over a real scan, the real trasher and put back in a temporary home. The list is checked
// whole against the journal after every change.

#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalDelegate.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/ListChecks.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/NextSecond.hpp"

#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace VeltraneOrletTest;
using OrletCore::JournalEntry;
using Result = JournalEntry::Result;

// Gives a record only what grouping and putting back look at: id, session, time and result.
// `seconds` counts from the clock's epoch, so small numbers are enough to say which record is
// earlier; title, path, size and reason keep their defaults until a test sets them.
JournalEntry record(const char* id, const char* session, int seconds, Result result = Result::trashed)
{
    JournalEntry entry;
    entry.id = id;
    entry.sessionID = session;
    entry.time = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    entry.result = result;
    return entry;
}

TEST(JournalGroups, SessionsNewestFirstByTheirEarliestRecord)
{
    // Session A began first, though its latest record comes first in the journal; B's put-back
    // record stays in B, after the record it refers to.
    const std::vector<JournalEntry> entries = {
        record("a2", "A", 300), record("b1", "B", 200), record("a1", "A", 100),
        record("b2", "B", 400, Result::restored), record("c1", "C", 200),
    };
    struct Expected {
        std::string id;
        int seconds;
        std::vector<std::size_t> entries;
    };
    // A session's time is the smallest of its records': A has 300 and 100 and so stands at 100,
    // last of the three. B and C tie at 200, and B, whose first record comes earlier in the
    // journal, goes first. The lists hold positions in the journal, not ids, and keep its order: A
    // is {0, 2} although its earliest record is the one at 2.
    const std::vector<Expected> expected = {{"B", 200, {1, 3}}, {"C", 200, {4}}, {"A", 100, {0, 2}}};
    const std::vector<SessionGroup> groups = sessionGroups(OrletCore::JournalRecords(entries));
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].id, expected[i].id);
        EXPECT_EQ(groups[i].time, std::chrono::system_clock::time_point(std::chrono::seconds(expected[i].seconds)));
        EXPECT_EQ(groups[i].entries, expected[i].entries);
    }
    EXPECT_TRUE(sessionGroups({}).empty());
}

// `refersTo` must be the id of the trashed record that was put back. That link, and not the title
// or the path, is what takes the put back away from the earlier record; the new one is a row of
// its own.
JournalEntry restoredRecord(const char* id, const char* session, int seconds, const char* refersTo)
{
    JournalEntry entry = record(id, session, seconds, Result::restored);
    entry.refersTo = refersTo;
    return entry;
}

// Reads of a journal as the store gives them: records that begin with the ones read before
// share them, and others are a reading of their own.
class Reads {
public:
    // Compares the journal with what the builder already holds and appends only the rest. With 5
    // records held and 10 given that begin with the same 5, the last 5 are appended; with the same
    // 5 given again, nothing is.
    JournalModel::Entries read(const std::vector<JournalEntry>& entries)
    {
        // The size is compared first: a shorter journal cannot follow the one held, and the loop
        // below would read past its end. With 3 records held and none given, `follows` is false at
        // once and the builder starts anew.
        bool follows = entries.size() >= builder_.size();
        for (std::size_t i = 0; follows && i < builder_.size(); ++i) follows = entries[i] == builder_[i];
        if (!follows) builder_ = OrletCore::JournalRecords::Builder();
        // Needs a builder no longer than `entries`, which holds on both ways here: either every
        // record held was matched, or the builder is new, its size is 0 and the whole journal is
        // appended.
        builder_.append({entries.begin() + static_cast<std::ptrdiff_t>(builder_.size()), entries.end()});
        return builder_.records();
    }

private:
    // Holds the journal of the last read, which the next one is measured against, so one Reads
    // serves one list through all of its updates.
    OrletCore::JournalRecords::Builder builder_;
};

TEST(JournalGroups, TheListShowsEveryRecordOnceUnderItsSession)
{
    // Each journal in turn, as the model reads them: most grow the one before, some do not.
    JournalModel list;
    // Made before the first update, so that it is in place for each change the cases below bring
    // about.
    ListChecks::Watch watch(list);
    Reads reads;
    ListChecks::expectConsistent(list, std::vector<JournalEntry>{});
    const std::vector<JournalEntry> first = {record("a2", "A", 300), record("b1", "B", 200), record("a1", "A", 100),
                                             restoredRecord("b2", "B", 400, "b1"), record("c1", "C", 200)};
    std::vector<JournalEntry> grown = first;
    // Adds each kind of growth at once: D at 500 goes above all the others, E at 150 between C at
    // 200 and A at 100, and a3 joins A, which is already shown. d3 puts back d1, a record that
    // arrives in the same update.
    grown.insert(grown.end(), {record("d1", "D", 500), restoredRecord("a3", "A", 600, "a2"), record("e1", "E", 150),
                               record("d2", "D", 510, Result::skipped), restoredRecord("d3", "D", 520, "d1")});
    std::vector<JournalEntry> older = grown;
    // c0 takes C's time from 200 down to 50, so C has to pass both E and A: the order D, B, C, E,
    // A becomes D, B, E, A, C.
    older.push_back(record("c0", "C", 50)); // earlier than its session's first record
    struct Case {
        const char* what;
        std::vector<JournalEntry> entries;
    };
    // The order of the cases matters, since each is an update from the one before it. The fifth
    // begins with a1 where a2 was held, so it is a new reading; the sixth differs in its first
    // record too, and its session stands at 5, the time of its second record. The empty journal is
    // shorter than what is held, and the last case then grows out of nothing.
    const Case cases[] = {
        {"sessions out of the journal's order, one of a put back", first},
        {"the same records again", first},
        {"a session newest of all, one among the others, put backs in sessions shown", grown},
        {"a record that moves its session down", older},
        {"a journal that does not begin with the records shown", {record("a1", "A", 100), record("d1", "D", 500)}},
        {"one session of many records", {record("e1", "E", 10), record("e2", "E", 5), record("e3", "E", 20)}},
        {"an empty journal", {}},
        {"records again after none", first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.update(reads.read(c.entries));
        ListChecks::expectConsistent(list, c.entries);
    }
}

// A real view stands on the model here, because open sections and the current row live in the
// view: they show whether the model announced its changes as rows added or threw everything away.
TEST(JournalGroups, RecordsThatFollowComeInAsRowsAddedAndTheRestStays)
{
    JournalModel list;
    ListChecks::Watch watch(list);
    RowView view(RowView::Look::sections);
    view.setModel(&list);
    keepSectionsOpen(&view);
    // The callback does nothing, as no button is clicked in this test. The view is the delegate's
    // parent because a Qt view does not take ownership of the delegate it is given.
    view.setItemDelegate(new JournalDelegate([](JournalModel::Kind, const std::string&) {}, &view));
    view.resize(600, 400);
    view.show();

    Reads reads;
    std::vector<JournalEntry> entries = {record("a1", "A", 100), record("a2", "A", 110), record("b1", "B", 200)};
    list.update(reads.read(entries));
    // Made after the first update, so it counts only the resets of the two updates that follow:
    // none for the first, one for the second.
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    // Finds a record's row anew by its id on each call, since row numbers shift as sessions come
    // in. An id that is not in the list gives an invalid index.
    const auto rowOf = [&](const std::string& id) {
        for (int s = 0; s < list.rowCount(); ++s)
            for (int r = 0; r < list.rowCount(list.index(s, 0)); ++r)
                if (list.entry(list.index(r, 0, list.index(s, 0)))->id == id) return list.index(r, 0, list.index(s, 0));
        return QModelIndex();
    };
    // The current row and a held row stay on their records while sessions come in above them.
    const QPersistentModelIndex a2 = rowOf("a2");
    view.setCurrentIndex(rowOf("b1"));

    // A session newest of all, a put back in a session shown, and a session between the others.
    entries.insert(entries.end(), {record("c1", "C", 300), restoredRecord("a3", "A", 310, "a1"), record("d1", "D", 150)});
    // The sessions go from B, A to C, B, D, A: C at 300 comes in on top and D at 150 between B at
    // 200 and A at 100. B moves from row 0 to row 1 and A from row 1 to row 3, and the indexes
    // held on their records have to move along.
    list.update(reads.read(entries));
    EXPECT_EQ(resets.count(), 0);
    ListChecks::expectConsistent(list, entries);
    // A model reset makes persistent indexes invalid, so one that still holds and still reads a2
    // shows that the rows were moved and not rebuilt.
    ASSERT_TRUE(a2.isValid());
    EXPECT_EQ(a2.data(JournalModel::idRole).toString(), "a2");
    EXPECT_EQ(view.currentIndex().data(JournalModel::idRole).toString(), "b1");
    QStringList order;
    for (int s = 0; s < list.rowCount(); ++s) {
        order << list.index(s, 0).data(JournalModel::idRole).toString();
        EXPECT_TRUE(view.isExpanded(list.index(s, 0))) << order.back().toStdString() << " stays open";
    }
    EXPECT_EQ(order, (QStringList{"C", "B", "D", "A"}));
    EXPECT_EQ(list.rowCount(list.index(3, 0)), 3) << "the put back follows its record";
    // a3 refers to a1, which was shown before a3 arrived: an added record also changes what an
    // older row offers.
    EXPECT_FALSE(rowOf("a1").data(JournalModel::restorableRole).toBool());

    // Records that do not follow the ones shown start afresh, and the sessions are open again.
    entries.erase(entries.begin());
    // Without a1 the journal begins with a2, so Reads starts a new builder, and the list can no
    // longer take the change as rows added.
    list.update(reads.read(entries));
    EXPECT_EQ(resets.count(), 1);
    ListChecks::expectConsistent(list, entries);
    for (int s = 0; s < list.rowCount(); ++s) EXPECT_TRUE(view.isExpanded(list.index(s, 0)));
}

TEST(JournalScreen, AJournalOfThousandsOfRecordsShowsItsSessionsAsBefore)
{
    // 3,000 records in 60 sessions, one session after another: moved items, some skipped, now
    // and then one put back.
    FakeEnvironment fake;
    AppEnvironment environment = fake.make();
    constexpr int sessions = 60, perSession = 50;
    std::vector<JournalEntry> written;
    for (int s = 0; s < sessions; ++s) {
        const std::string session = "S" + std::to_string(s);
        for (int r = 0; r < perSession; ++r) {
            const std::string id = session + "-" + std::to_string(r);
            // Sessions lie 1000 seconds apart and records one second, so no two sessions overlap
            // in time, and the earliest record of session s is its record 0, at 1000 * s.
            JournalEntry entry = record(id.c_str(), session.c_str(), 1000 * s + r);
            entry.title = "item " + id;
            entry.originalPath = fake.home / ("Gone/item " + id);
            entry.bytes = 4096;
            // Of the 50 records in a session, 7, 17, 27, 37 and 47 are skipped, and 24 and 49 are
            // put backs. That leaves 43 moved items, of which 42 can still be put back, because
            // both put backs refer to record 0.
            if (r % 10 == 7) {
                entry.result = Result::skipped;
                entry.reason = "Open in another application: mpv (pid 4242)";
            } else if (r % 25 == 24) {
                // Replaces the whole entry, so the title, path and size set above are gone. The
                // title is set again, to that of the item the put back refers to.
                entry = restoredRecord(id.c_str(), session.c_str(), 1000 * s + r, (session + "-0").c_str());
                entry.title = "item " + session + "-0";
            }
            written.push_back(entry);
        }
    }
    fs::create_directories(fs::path(environment.journalPath).parent_path());
    {
        // The braces close the stream, and so write out all it holds, before the model below opens
        // the journal.
        std::ofstream out(environment.journalPath, std::ios::binary);
        for (const JournalEntry& entry : written) out << *OrletCore::JournalStore::encodeLine(entry) << '\n';
    }
    AppModel model(std::move(environment));
    // Checked without a wait: this journal is read by the time the model is constructed, unlike
    // one that counts as long, as in the next test.
    ASSERT_EQ(model.journalEntries().size(), written.size());
    JournalView view(model);
    view.resize(860, 560);
    view.show();
    settle();
    const JournalModel& list = view.listModel();
    ListChecks::expectConsistent(list, model.journalEntries());

    // The newest session first, each open under its time, its records in journal order; the
    // first record of each session was put back, the others moved can be.
    ASSERT_EQ(list.rowCount(), sessions);
    for (int row = 0; row < sessions; ++row) {
        // Turns a row into the number of its session, newest first: row 0 is session 59 and row 59
        // is session 0.
        const int s = sessions - 1 - row;
        const QModelIndex session = list.index(row, 0);
        SCOPED_TRACE("session " + std::to_string(s));
        EXPECT_EQ(session.data(JournalModel::idRole).toString(), QString("S%1").arg(s));
        EXPECT_EQ(session.data().toString(),
                  Format::date(std::chrono::system_clock::time_point(std::chrono::seconds(1000 * s)), true));
        EXPECT_TRUE(session.data(JournalModel::restorableRole).toBool());
        EXPECT_TRUE(view.listView()->isExpanded(session));
        ASSERT_EQ(list.rowCount(session), perSession);
        for (int r = 0; r < perSession; ++r) {
            const QModelIndex row = list.index(r, 0, session);
            // `written` is one flat list, session after session: record 3 of session 58 is at 58 *
            // 50 + 3 = 2903.
            const JournalEntry& expected = written[static_cast<std::size_t>(s * perSession + r)];
            EXPECT_EQ(row.data().toString().toStdString(), expected.title);
            const bool putBack = expected.result == Result::trashed && r != 0;
            EXPECT_EQ(row.data(JournalModel::restorableRole).toBool(), putBack) << expected.id;
        }
    }
    EXPECT_FALSE(view.listView()->visualRect(list.index(0, 0, list.index(0, 0))).isEmpty()) << "the newest record shows";
    EXPECT_NE(Widgets::saveSnapshot(view, "journal-thousands"), "");

    // Return on a record puts it back: here it is no longer in the Trash, so a refusal joins its
    // session, the record stays restorable and the keyboard's row stays on it.
    const QModelIndex chosen = list.index(3, 0, list.index(1, 0));
    ASSERT_TRUE(chosen.data(JournalModel::restorableRole).toBool());
    // The id is kept as a string because the refusal changes the list; afterwards the current row
    // is looked up afresh and compared with it.
    const std::string chosenID = list.entry(chosen)->id;
    view.listView()->setFocus();
    view.listView()->setCurrentIndex(chosen);
    QTest::keyClick(view.listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.journalEntries().size() == written.size() + 1; }));
    ListChecks::expectConsistent(list, model.journalEntries());
    EXPECT_EQ(model.journalEntries().back().result, Result::restoreFailed);
    // Row 1 is session 58. The refusal is the journal's last record, so it comes after the
    // session's 50 rows, at row 50.
    EXPECT_EQ(list.rowCount(list.index(1, 0)), perSession + 1);
    EXPECT_EQ(list.entry(list.index(perSession, 0, list.index(1, 0)))->result, Result::restoreFailed);
    EXPECT_EQ(list.entry(view.listView()->currentIndex())->id, chosenID);
    EXPECT_TRUE(view.listView()->currentIndex().data(JournalModel::restorableRole).toBool());
}

TEST(JournalScreen, WhileALongJournalIsFirstReadItSaysNothingOfAnEmptyOne)
{
    FakeEnvironment fake;
    AppEnvironment environment = fake.make();
    environment.quickJournalBytes = 0; // every journal is long here
    fs::create_directories(fs::path(environment.journalPath).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the record is in the file
    // before the model starts to read.
    std::ofstream(environment.journalPath, std::ios::binary)
        << *OrletCore::JournalStore::encodeLine(record("a1", "A", 100)) << '\n';
    AppModel model(std::move(environment));
    JournalView view(model);
    view.resize(860, 560);
    view.show();
    // These checks come before any wait, as loading is a passing state. The list is shown with no
    // rows in it, and the words for an empty journal stay away until it is known whether there are
    // records.
    ASSERT_TRUE(model.journalLoading());
    EXPECT_FALSE(Widgets::isShown(Widgets::label(view, "Nothing has been moved to the Trash by Pellum yet.")));
    EXPECT_TRUE(Widgets::isShown(view.listView()));
    EXPECT_EQ(view.listModel().rowCount(), 0);

    ASSERT_TRUE(waitUntil([&] { return !model.journalLoading(); }));
    ListChecks::expectConsistent(view.listModel(), model.journalEntries());
    ASSERT_EQ(view.listModel().rowCount(), 1);
    EXPECT_TRUE(view.listView()->isExpanded(view.listModel().index(0, 0)));
}

// Moves back out of the Trash as the live restore does, except the files named in `failing`.
class RefusingRestore final : public OrletCore::RestoreOperations {
public:
    std::error_code move(const std::string& from, const std::string& to,
                         const OrletCore::FileIdentity& expected) const override
    {
        // Goes by the name at the destination, which is the item's own. It answers before the live
        // move is called, so a refused file stays in the Trash and can be put back later.
        if (failing.contains(fs::path(to).filename().string())) return std::make_error_code(std::errc::io_error);
        return live_.move(from, to, expected);
    }
    // A test fills this through the shared pointer that the model's environment also holds, so
    // names take effect even though the model was made before; they have to be set before the put
    // back begins.
    std::set<std::string> failing;

private:
    OrletCore::LiveRestore live_;
};

// The constructor writes the files and makes the model over them; a test then moves items with
// moveToTrash() and makes the screen with show(), in either order. rows(), rowOf(), clickButton()
// and expectConsistent() all read the view and need show() first.
class Journal : public ::testing::Test {
protected:
    Journal()
    {
        for (const char* name : {"Scan/a.bin", "Scan/b.bin", "Scan/c.bin", "Scan/d.bin",
                                 "Scan/a very long file name & <i>not markup that goes on and on and on.bin"})
            fake.home.writeFile(name, std::string(5000, 'x'));
        root = fake.home / "Scan";
        AppEnvironment environment = fake.make();
        environment.core.scan = CoreServices::live().scan;
        environment.core.restore = restore;
        environment.desktop = fake.desktop.make();
        // Stands in for the save dialog: it notes the name offered and answers with one fixed
        // path. That path is copied here, so a later change of `savePath` would not reach the
        // model.
        environment.desktop.chooseSavePath = [names = savedNames, path = savePath](const std::string& name) {
            names->push_back(name);
            return std::optional<std::string>(path);
        };
        model = std::make_unique<AppModel>(std::move(environment));
    }

    void show()
    {
        // Can be called again: it replaces the view with a new one over the same model, and
        // indexes taken from the old view's list must not be used after that.
        view = std::make_unique<JournalView>(*model);
        view->resize(860, 560);
        view->show();
        expectConsistent();
    }

    void expectConsistent() const { ListChecks::expectConsistent(view->listModel(), model->journalEntries()); }

    // Scans the folder and moves the named files in one session.
    void moveToTrash(const std::vector<std::string>& names, const std::vector<std::string>& vanishing = {})
    {
        // Scans again on each call, so the items are made from the folder as it is now, without
        // what an earlier session took away. A failed ASSERT in here leaves only this helper, not
        // the test that called it.
        model->startScan(root);
        ASSERT_TRUE(waitUntil([&] { return model->scanState() == AppModel::ScanState::done; }));
        std::vector<OrletCore::DeletionItem> items;
        for (const std::string& name : names) {
            const auto index = model->tree()->indexOfPath(root + "/" + name, OrletCore::PathCanonicalizer::shared());
            ASSERT_TRUE(index) << name;
            auto made = OrletCore::DeletionItem::fromTree(*model->tree(), *index, OrletCore::DeletionModule::map,
                                                          model->policy());
            ASSERT_TRUE(made && made->isSelectable()) << name;
            items.push_back(*made);
        }
        // Removed only after the items were made from the tree and before the session runs, so the
        // session meets an approved item that is gone.
        for (const std::string& name : vanishing) fs::remove(root + "/" + name); // skipped by the session
        // Clears the report of an earlier session; otherwise the wait at the end would be over
        // before this session had done anything.
        model->setLastReport(std::nullopt);
        model->requestTrash(items);
        model->confirmTrash();
        ASSERT_TRUE(waitUntil([&] { return model->lastReport().has_value(); }));
    }

    // The rows as "title result [size] [Put Back]" under "# [Put Back All]" headers.
    QStringList rows() const
    {
        QStringList shown;
        const JournalModel& list = view->listModel();
        for (int g = 0; g < list.rowCount(); ++g) {
            const QModelIndex session = list.index(g, 0);
            shown << QStringLiteral("#%1").arg(session.data(JournalModel::restorableRole).toBool() ? " Put Back All" : "");
            for (int r = 0; r < list.rowCount(session); ++r) {
                const QModelIndex row = list.index(r, 0, session);
                const JournalEntry& entry = *list.entry(row);
                QString line = row.data().toString() + " " + QString::fromUtf8(JournalEntry::rawName(entry.result).data());
                // The text for a refused item reads "b.bin restoreFailed (reason) Put Back" where
                // its row offers a put back: the reason comes before the button's words.
                if (entry.reason) line += " (" + QString::fromStdString(*entry.reason) + ")";
                if (row.data(JournalModel::restorableRole).toBool()) line += " Put Back";
                shown << line;
            }
        }
        return shown;
    }

    // The title alone does not settle it: after a put back the journal holds "a.bin" twice, once
    // trashed and once restored. Without a match the index is invalid, which clickButton()
    // refuses.
    QModelIndex rowOf(const std::string& title, Result result) const
    {
        const JournalModel& list = view->listModel();
        for (int g = 0; g < list.rowCount(); ++g)
            for (int r = 0; r < list.rowCount(list.index(g, 0)); ++r) {
                const QModelIndex row = list.index(r, 0, list.index(g, 0));
                if (list.entry(row)->title == title && list.entry(row)->result == result) return row;
            }
        return {};
    }

    // Clicks the painted button of a row and waits for the journal to change.
    void clickButton(const QModelIndex& row)
    {
        ASSERT_TRUE(row.isValid());
        const auto kind = static_cast<JournalModel::Kind>(row.data(JournalModel::kindRole).toInt());
        QTreeView* list = view->listView();
        // Scrolls first, because visualRect() is in the viewport's coordinates and the click has
        // to land on a row that is in sight.
        list->scrollTo(row);
        // The button is painted and not a widget, so there is nothing to click by name; the
        // delegate says where it is for this kind of row, a session's or a record's.
        const QRect button = JournalDelegate::buttonRect(list->visualRect(row), kind);
        // Counted before the click. The wait is over as soon as the journal has grown by one
        // record, whether the item came back or was refused, so both outcomes can be tested with
        // it.
        const std::size_t before = model->journalEntries().size();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        ASSERT_TRUE(waitUntil([&] { return model->journalEntries().size() > before; }));
        expectConsistent();
    }

    // The order of these members matters: `savePath` is made from `fake`, so `fake` comes before
    // it. The view refers to the model, so it is declared last and destroyed first.
    FakeEnvironment fake;
    std::string root;
    std::shared_ptr<RefusingRestore> restore = std::make_shared<RefusingRestore>();
    std::shared_ptr<std::vector<std::string>> savedNames = std::make_shared<std::vector<std::string>>();
    std::string savePath = fake.home / "exported";
    std::unique_ptr<AppModel> model;
    std::unique_ptr<JournalView> view;
};

TEST_F(Journal, AnEmptyJournalSaysSo)
{
    show();
    EXPECT_TRUE(Widgets::isShown(Widgets::label(*view, "Nothing has been moved to the Trash by Pellum yet.")));
    EXPECT_FALSE(Widgets::isShown(view->listView()));
    EXPECT_TRUE(Widgets::isShown(view->exportButton()));
    EXPECT_TRUE(Widgets::isShown(Widgets::label(*view, "Journal")));
    EXPECT_NE(Widgets::saveSnapshot(*view, "journal-empty"), "");
}

TEST_F(Journal, ExportOffersTheWholeJournalAsMarkdownOrJson)
{
    show(); // an empty journal still exports
    // Matches the whole text of a menu item, with its ellipsis character. A text that is not in
    // the menu triggers nothing, and the count of names offered then tells.
    const auto exportAs = [&](const QString& item) {
        for (QAction* action : view->exportButton()->menu()->actions())
            if (action->text() == item) action->trigger();
    };
    exportAs(QString::fromUtf8("Markdown\u2026"));
    ASSERT_EQ(savedNames->size(), 1u);
    EXPECT_TRUE((*savedNames)[0].starts_with("orlet-journal-") && (*savedNames)[0].ends_with(".md")) << (*savedNames)[0];
    EXPECT_TRUE(fs::exists(savePath));

    moveToTrash({"a.bin", "b.bin"});
    exportAs(QString::fromUtf8("JSON\u2026"));
    ASSERT_EQ(savedNames->size(), 2u);
    EXPECT_TRUE((*savedNames)[1].ends_with(".json"));
    // Both exports go to the same path, so this parses only if the JSON took the place of the
    // Markdown written before.
    const nlohmann::json written = nlohmann::json::parse(OrletTest::readFile(savePath));
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(Journal, PutBackOfAnEntryAndOfASession)
{
    restore->failing = {"b.bin"};
    OrletTest::waitForTheNextSecond(); // a.bin comes back
    moveToTrash({"a.bin", "b.bin"});
    show();
    EXPECT_EQ(rows(), (QStringList{"# Put Back All", "a.bin trashed Put Back", "b.bin trashed Put Back"}));
    EXPECT_FALSE(Widgets::isShown(Widgets::label(*view, "Nothing has been moved to the Trash by Pellum yet.")));

    // One entry: it comes back; its row keeps its size and loses the button, and the put-back
    // record follows it in the same session.
    clickButton(rowOf("a.bin", Result::trashed));
    EXPECT_TRUE(fs::exists(root + "/a.bin"));
    EXPECT_EQ(rows(), (QStringList{"# Put Back All", "a.bin trashed", "b.bin trashed Put Back", "a.bin restored"}));

    // The whole session: b.bin is refused, journaled with its reason, and stays restorable.
    clickButton(view->listModel().index(0, 0));
    // The reason is read from the journal and not spelled out here; the check on the rows is that
    // they show the same words.
    ASSERT_EQ(model->journalEntries().back().result, Result::restoreFailed);
    const QString refused = QString::fromStdString(*model->journalEntries().back().reason);
    EXPECT_EQ(rows(), (QStringList{"# Put Back All", "a.bin trashed", "b.bin trashed Put Back", "a.bin restored",
                                   "b.bin restoreFailed (" + refused + ")"}));
    // a.bin came back before and is not tried again, so the session's put back has only b.bin to
    // count: 0 back, 1 refused.
    EXPECT_EQ(model->putBackMessage(), "Put back 0 items; 1 could not be put back (see the journal)");
}

// The rows follow the application's font: a family with lines of another height gives the rows
// other heights.
TEST_F(Journal, TheRowsFollowTheApplicationsFont)
{
    moveToTrash({"a.bin"});
    show();
    const QFont before = QApplication::font();
    // Measures each family at the same pixel size, so a difference comes from the family alone.
    const auto lineHeight = [](const QString& family) {
        QFont font(family);
        font.setPixelSize(13);
        return QFontMetrics(font).height();
    };
    QString other;
    // Goes through all families without stopping, so the last one whose lines differ is taken.
    for (const QString& family : QFontDatabase::families())
        if (lineHeight(family) != lineHeight(before.family())) other = family;
    if (other.isEmpty()) GTEST_SKIP() << "no font with lines of another height";
    QTreeView* list = view->listView();
    const QModelIndex row = rowOf("a.bin", Result::trashed);
    const int height = list->itemDelegate()->sizeHint(QStyleOptionViewItem(), row).height();
    QApplication::setFont(QFont(other));
    settle();
    const int changed = list->itemDelegate()->sizeHint(QStyleOptionViewItem(), row).height();
    // The font belongs to the whole application, so it is set back before anything is checked. The
    // last check then shows that the rows return to their first height and keep nothing of the
    // other font.
    QApplication::setFont(before);
    settle();
    EXPECT_NE(changed, height) << other.toStdString();
    EXPECT_EQ(list->itemDelegate()->sizeHint(QStyleOptionViewItem(), row).height(), height);
}

TEST_F(Journal, PictureOfTwoSessionsWithRestoredFailedAndSkippedRecords)
{
    restore->failing = {"b.bin"};
    OrletTest::waitForTheNextSecond(); // a.bin comes back
    moveToTrash({"a.bin", "b.bin"});
    // The second session moves two items and skips d.bin, which is removed before it runs.
    moveToTrash({"c.bin", "d.bin", "a very long file name & <i>not markup that goes on and on and on.bin"}, {"d.bin"});
    show();
    clickButton(rowOf("a.bin", Result::trashed));
    clickButton(rowOf("b.bin", Result::trashed));

    // A skipped record shows its reason and neither size nor button.
    const QModelIndex skipped = rowOf("d.bin", Result::skipped);
    ASSERT_TRUE(skipped.isValid());
    EXPECT_FALSE(skipped.data(JournalModel::restorableRole).toBool());
    EXPECT_TRUE(view->listModel().entry(skipped)->reason.has_value());
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        Widgets::Appearance picked(appearance);
        // A new view for each appearance, made while `picked` is in force; `picked` ends with each
        // turn of the loop.
        show();
        EXPECT_NE(Widgets::saveSnapshot(*view, appearance == Theme::Appearance::dark ? "journal-dark" : "journal"), "");
    }
}

} // namespace
} // namespace VeltraneOrlet
