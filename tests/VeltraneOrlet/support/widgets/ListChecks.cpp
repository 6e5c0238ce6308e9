/*
 * Checks item models against the data they show and turns the complaints of Qt's model tester into
 * test failures. Each list's check first walks the model to test its index structure, then reads
 * the rows by role and compares them with an expectation worked out afresh from the source. A
 * failed expectation lets the check go on, while a failed assertion ends the function it stands
 * in. The message handler, the handler it replaced and the count of watches are shared by the
 * whole process, so watches are made and destroyed on one thread.
 */
#include "tests/VeltraneOrlet/support/widgets/ListChecks.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"
#include "VeltraneOrlet/views/lists/ItemsModel.hpp"
#include "VeltraneOrlet/views/lists/RowRoles.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalModel.hpp"
#include "VeltraneOrlet/views/screens/uninstall/AppListModel.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"


#include <QAbstractItemModelTester>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

namespace VeltraneOrletTest::ListChecks {
namespace {

using VeltraneOrlet::TickableModel;
namespace RowRoles = VeltraneOrlet::RowRoles;
namespace Text = VeltraneOrlet::Text;

// The model tester's complaints, as failures of the running test; other messages go on as before.
QtMessageHandler passedOn = nullptr;
// Watches alive now. Only the step from 0 to 1 installs the handler and only the step back to 0
// removes it, so a second watch does not save `failOnComplaints` as its own predecessor, which
// would make it call itself without end.
int watches = 0;

void failOnComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category may be null, so it is tested before strcmp reads it. The tester's debug
    // messages are no complaints and take the ordinary way below.
    if (context.category != nullptr && std::strcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg) {
        ADD_FAILURE() << "the model tester: " << message.toStdString();
        return;
    }
    if (passedOn != nullptr) passedOn(type, context, message);
}

// Walks the rows under `parent` (whose own rows lie `depth` levels down from the top), checking
// each index against the way it was reached, and adds their first cells to `rows` in the order the
// list shows them.
void walkUnder(const QAbstractItemModel& model, const QModelIndex& parent, int depth, std::vector<QModelIndex>& rows)
{
    // The counts are read once, before any index is made, and every check below measures the model
    // against these two numbers.
    const int count = model.rowCount(parent);
    const int columns = model.columnCount(parent);
    // The root is walked at depth 0 and a section's rows at depth 1, so at depth 2 the parent is
    // itself a row of a section and must be empty. Returning here also bounds the recursion for a
    // model that nests without end.
    if (depth == 2) {
        EXPECT_EQ(count, 0) << "no row lies deeper than a section's";
        return;
    }
    // A parent without rows may report no columns, but one with rows needs at least one, or its
    // rows could not be reached.
    EXPECT_GE(columns, count > 0 ? 1 : 0);
    EXPECT_EQ(model.hasChildren(parent), count > 0 && columns > 0);
    // Probes just outside the valid range: with 3 rows and 2 columns, row 3, row -1 and column 2
    // must each give an invalid index.
    EXPECT_FALSE(model.index(count, 0, parent).isValid()) << "a row past the last";
    EXPECT_FALSE(model.index(-1, 0, parent).isValid());
    EXPECT_FALSE(model.index(0, columns, parent).isValid()) << "a column past the last";
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column, parent);
            // This assertion leaves only the current call of `walkUnder`; the callers go on with
            // the rows gathered so far.
            ASSERT_TRUE(index.isValid()) << "row " << row << ", column " << column << " at depth " << depth;
            EXPECT_EQ(index.model(), &model);
            EXPECT_EQ(index.row(), row);
            EXPECT_EQ(index.column(), column);
            // Index equality compares row, column, internal data and model, so the parent must
            // come back as the very index the walk came down through, not merely one with the same
            // row.
            EXPECT_EQ(model.parent(index), parent) << "row " << row << " at depth " << depth;
            EXPECT_EQ(index.siblingAtColumn(0), model.index(row, 0, parent));
            if (column > 0) {
                EXPECT_EQ(model.rowCount(index), 0) << "only a row's first cell holds rows";
            }
        }
        // The row is added before its own rows, so the result reads as the list does: a section,
        // the rows under it, then the next section.
        const QModelIndex first = model.index(row, 0, parent);
        rows.push_back(first);
        walkUnder(model, first, depth + 1, rows);
    }
}

std::vector<QModelIndex> walk(const QAbstractItemModel& model)
{
    std::vector<QModelIndex> rows;
    walkUnder(model, QModelIndex(), 0, rows);
    return rows;
}

// Reads one level without checking it; the checks below call `walk` first, which tests those same
// indexes.
std::vector<QModelIndex> childrenOf(const QAbstractItemModel& model, const QModelIndex& parent)
{
    std::vector<QModelIndex> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) rows.push_back(model.index(row, 0, parent));
    return rows;
}

// A row without a tick: a section's head, a leftover, a journal record.
void expectNoTick(const QModelIndex& row)
{
    EXPECT_FALSE(row.data(Qt::CheckStateRole).isValid()) << "row " << row.row() << " shows a tick";
    EXPECT_FALSE(row.data(RowRoles::tickable).toBool()) << "row " << row.row() << " can be ticked";
    EXPECT_FALSE(row.flags().testFlag(Qt::ItemIsUserCheckable)) << "row " << row.row() << " is checkable";
}

// A row whose tick shows `ticked` and can be switched exactly when `switchable`; one that cannot
// refuses a switch and leaves the ticks as they are.
void expectTick(TickableModel& list, const QModelIndex& row, bool ticked, bool switchable)
{
    EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), ticked ? Qt::Checked : Qt::Unchecked) << "row " << row.row();
    EXPECT_EQ(row.data(RowRoles::tickable).toBool(), switchable) << "row " << row.row();
    // A row that can be switched is left alone: trying it would change the ticks, and a check must
    // leave the model as the test made it.
    if (switchable) return;
    // The switch asks for the opposite of the present tick, so accepting it would be a real
    // change. The copy of the identifiers then shows a model that answers false but changes its
    // ticks all the same.
    const VeltraneOrlet::Ticks::Ids before = list.ticks().ids();
    EXPECT_FALSE(list.setData(row, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole))
        << "row " << row.row() << " takes a switch it cannot";
    EXPECT_EQ(list.ticks().ids(), before);
}

std::vector<std::string> idsOf(const std::vector<OrletCore::DeletionItem>& items)
{
    std::vector<std::string> ids;
    for (const OrletCore::DeletionItem& item : items) ids.push_back(item.id);
    return ids;
}

// The path a row reveals, from whichever of its cells shows one.
std::string revealedBy(const QAbstractItemModel& model, const QModelIndex& row)
{
    // The cells are asked in column order and the first path that is not empty wins. A row without
    // one gives an empty string, which then fails the caller's comparison with a real path.
    for (int column = 0; column < model.columnCount(row.parent()); ++column) {
        const QByteArray path = row.siblingAtColumn(column).data(RowRoles::reveal).toByteArray();
        if (!path.isEmpty()) return path.toStdString();
    }
    return {};
}

} // namespace

Watch::Watch(QAbstractItemModel& model)
{
    // The handler stands before the tester is made, because the tester checks the model in its
    // constructor and those first complaints must count too.
    if (watches++ == 0) passedOn = qInstallMessageHandler(failOnComplaints);
    // Warning mode sends complaints through Qt's message log, where the handler picks them up,
    // instead of aborting the program.
    tester_ = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

Watch::~Watch()
{
    // The tester goes first, while the handler still stands. Left to the member's own destruction
    // it would outlive this body, and so the handler.
    tester_.reset();
    if (--watches == 0) qInstallMessageHandler(passedOn);
}

void expectConsistent(VeltraneOrlet::ItemsModel& list, const std::vector<OrletCore::DeletionItem>& source)
{
    const std::vector<QModelIndex> rows = walk(list);
    // Moves only forward through the source. With items a, b, c and rows a, c, it steps over the
    // hidden b and ends at 3; with rows c, a, it is already at 3 when a is sought, and the check
    // fails.
    std::size_t next = 0;
    for (const QModelIndex& row : rows) {
        SCOPED_TRACE("row " + std::to_string(row.row()));
        EXPECT_FALSE(row.parent().isValid()) << "a table has no sections";
        EXPECT_EQ(list.columnCount(row.parent()), static_cast<int>(list.columns().size()));
        // Each row shows one item of the source, in the source's order.
        const std::string path = revealedBy(list, row);
        while (next < source.size() && source[next].url != path) ++next;
        // Stops the check here, since the next line would read past the end of the source.
        ASSERT_LT(next, source.size()) << path << " is no item of the source, or out of its order";
        const OrletCore::DeletionItem& item = source[next++];
        expectTick(list, row, list.ticks().contains(item.id), item.isSelectable());
        EXPECT_EQ(row.flags().testFlag(Qt::ItemIsUserCheckable), item.isSelectable());
    }
    // Built from the whole source rather than from the rows, so a ticked item that a filter hides
    // is still expected among the ticked items.
    std::vector<std::string> ticked;
    for (const OrletCore::DeletionItem& item : source)
        if (list.ticks().contains(item.id)) ticked.push_back(item.id);
    EXPECT_EQ(idsOf(list.tickedItems()), ticked) << "the ticked items, hidden ones too, in the source's order";
}

void expectConsistent(VeltraneOrlet::DuplicatesModel& list, const std::vector<OrletCore::DuplicateGroup>& groups)
{
    using VeltraneOrlet::DuplicatesModel;
    const std::vector<QModelIndex> rows = walk(list);
    std::size_t copies = 0;
    for (const OrletCore::DuplicateGroup& group : groups) copies += group.files.size();
    // Groups of 2 and 3 copies need 2 + 5 = 7 rows. Once the total is right, `rows[at++]` below
    // cannot run past the end.
    ASSERT_EQ(rows.size(), groups.size() + copies) << "a section row per group and a row per copy";

    std::size_t at = 0;
    std::vector<std::string> tickedPaths;
    for (const OrletCore::DuplicateGroup& group : groups) {
        // Takes the first file's path as the group's name, so every group passed in must hold at
        // least one file.
        SCOPED_TRACE("the group of " + group.files.front().path);
        const QModelIndex head = rows[at++];
        EXPECT_TRUE(head.data(DuplicatesModel::sectionRole).toBool()) << "row " << head.row() << " heads the group";
        expectNoTick(head);
        EXPECT_EQ(head.flags(), Qt::NoItemFlags) << "a group's title takes no part";
        std::size_t unticked = 0, locked = 0, untickedBlocked = 0;
        for (const OrletCore::DuplicateFile& file : group.files) {
            const QModelIndex row = rows[at++];
            EXPECT_FALSE(row.parent().isValid()) << "the list is flat";
            EXPECT_FALSE(row.data(DuplicatesModel::sectionRole).toBool());
            EXPECT_EQ(revealedBy(list, row), file.path) << "row " << row.row();
            const bool ticked = list.ticks().contains(file.path);
            // Taken from the row itself, because a copy's lock depends on its whole group. Whether
            // the answer is right is judged by the count of locked copies after the loop.
            const bool switchable = row.data(RowRoles::tickable).toBool();
            expectTick(list, row, ticked, switchable);
            if (ticked) tickedPaths.push_back(file.path);
            else ++unticked;
            if (file.blockedReason) {
                EXPECT_FALSE(switchable) << file.path << " never moves, so it takes no tick";
                if (!ticked) ++untickedBlocked;
            } else if (!switchable) {
                // Reached only by a copy that is not blocked and yet refuses a switch, which is
                // what locked means here.
                ++locked;
                EXPECT_FALSE(ticked) << "a ticked copy is never locked";
            }
        }
        // One copy always stays: the group's last unticked copy is locked, and no other; a copy
        // that never moves stays as it is.
        EXPECT_EQ(locked, unticked == 1 && untickedBlocked == 0 ? 1u : 0u);
        // A group with every copy ticked keeps none, so none of its copies may be handed over for
        // deletion. This is known only after the whole group is counted, so its paths are taken
        // out again here.
        if (unticked == 0)
            for (const OrletCore::DuplicateFile& file : group.files) std::erase(tickedPaths, file.path);
    }

    std::vector<std::string> handed;
    for (const OrletCore::DeletionItem& item : list.tickedItems()) {
        handed.push_back(item.url);
        // The copy that stays is read below without another test, so an item without one ends the
        // check.
        ASSERT_TRUE(item.keep.has_value()) << item.url << " names no copy that stays";
        // Finds the group by the item's path, to test the kept copy against that group and not
        // against the whole list.
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const OrletCore::DuplicateGroup& candidate) {
            return std::any_of(candidate.files.begin(), candidate.files.end(),
                               [&](const OrletCore::DuplicateFile& file) { return file.path == item.url; });
        });
        ASSERT_NE(group, groups.end());
        // The kept copy must be unticked as well as in the group: a ticked one would leave
        // together with the item that counts on it.
        EXPECT_TRUE(std::any_of(group->files.begin(), group->files.end(),
                                [&](const OrletCore::DuplicateFile& file) { return file.path == item.keep->path; }) &&
                    !list.ticks().contains(item.keep->path))
            << item.url << " keeps " << item.keep->path << ", no unticked copy of its group";
    }
    EXPECT_EQ(handed, tickedPaths) << "the ticked copies of groups that keep one, group by group";
}

void expectConsistent(VeltraneOrlet::PlanModel& list, const std::optional<OrletCore::UninstallPlan>& plan)
{
    using VeltraneOrlet::PlanModel;
    // Called for the structure checks alone; the rows are read again below, section by section.
    walk(list);
    // Without a plan both lists are empty, so the same checks then ask for one section with no
    // rows.
    const std::vector<OrletCore::DeletionItem> items = plan ? plan->items : std::vector<OrletCore::DeletionItem>();
    const std::vector<OrletCore::Leftover> leftovers = plan ? plan->systemLeftovers : std::vector<OrletCore::Leftover>();
    const std::vector<QModelIndex> sections = childrenOf(list, {});
    // Asserted, because `sections[0]` and, with leftovers, `sections[1]` are read below.
    ASSERT_EQ(sections.size(), leftovers.empty() ? 1u : 2u) << "the items' section, then the leftovers' when there are any";
    for (const QModelIndex& section : sections) {
        EXPECT_EQ(section.data(PlanModel::kindRole).toInt(), static_cast<int>(PlanModel::Kind::section));
        expectNoTick(section);
        EXPECT_EQ(section.flags(), Qt::NoItemFlags) << "a section's title takes no part";
    }

    const std::vector<QModelIndex> itemRows = childrenOf(list, sections[0]);
    ASSERT_EQ(itemRows.size(), items.size());
    std::vector<std::string> ticked;
    // Summed from the plan itself: ticked items of 100 and 300 bytes beside an unticked one of 200
    // must make the model answer 400.
    std::uint64_t tickedBytes = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QModelIndex row = itemRows[i];
        SCOPED_TRACE(items[i].url);
        EXPECT_EQ(row.data(PlanModel::kindRole).toInt(), static_cast<int>(PlanModel::Kind::item));
        EXPECT_EQ(revealedBy(list, row), items[i].url) << "the plan's order";
        expectTick(list, row, list.ticks().contains(items[i].id), items[i].isSelectable());
        EXPECT_EQ(row.flags().testFlag(Qt::ItemIsUserCheckable), items[i].isSelectable());
        if (list.ticks().contains(items[i].id)) {
            ticked.push_back(items[i].id);
            tickedBytes += items[i].estimatedBytes;
        }
    }
    if (!leftovers.empty()) {
        const std::vector<QModelIndex> leftoverRows = childrenOf(list, sections[1]);
        ASSERT_EQ(leftoverRows.size(), leftovers.size());
        for (std::size_t i = 0; i < leftovers.size(); ++i) {
            EXPECT_EQ(leftoverRows[i].data(PlanModel::kindRole).toInt(), static_cast<int>(PlanModel::Kind::leftover));
            EXPECT_EQ(leftoverRows[i].data().toString().toStdString(), leftovers[i].path);
            expectNoTick(leftoverRows[i]);
        }
    }
    EXPECT_EQ(idsOf(list.tickedItems()), ticked) << "the ticked items in the plan's order";
    EXPECT_EQ(list.tickedBytes(), tickedBytes);
}

void expectConsistent(const VeltraneOrlet::JournalModel& list, const std::vector<OrletCore::JournalEntry>& entries)
{
    using VeltraneOrlet::JournalModel;
    walk(list);
    // Where each record stands in the journal; the tests' records have identifiers of their own.
    std::map<std::string, std::size_t> position;
    // `emplace` answers false for an identifier already present, so two records sharing one end
    // the check before positions could be mixed up.
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_TRUE(position.emplace(entries[i].id, i).second);

    // The journal's rule: a "trashed" record can be put back until a "restored" one refers to it.
    std::unordered_set<std::string> restored, restorable;
    // All restored records are gathered before any trashed one is judged, so their order in the
    // journal does not matter. With a and b trashed and a record restoring a, only b can still be
    // put back.
    for (const OrletCore::JournalEntry& entry : entries)
        if (entry.result == OrletCore::JournalEntry::Result::restored && entry.refersTo) restored.insert(*entry.refersTo);
    for (const OrletCore::JournalEntry& entry : entries)
        if (entry.result == OrletCore::JournalEntry::Result::trashed && !restored.contains(entry.id))
            restorable.insert(entry.id);

    // How often each record appears under any session; compared with the journal once all sessions
    // are read.
    std::map<std::string, int> shown;
    std::set<std::string> sessions;
    std::optional<std::pair<std::chrono::system_clock::time_point, std::size_t>> previous; // earliest time, first record
    for (const QModelIndex& session : childrenOf(list, {})) {
        const std::string id = session.data(JournalModel::idRole).toString().toStdString();
        SCOPED_TRACE("session " + id);
        EXPECT_EQ(session.data(JournalModel::kindRole).toInt(), static_cast<int>(JournalModel::Kind::session));
        EXPECT_TRUE(sessions.insert(id).second) << "a session shows once";
        expectNoTick(session);
        const std::vector<QModelIndex> records = childrenOf(list, session);
        EXPECT_FALSE(records.empty()) << "a session shows with its records";
        // Starting from the greatest time lets the first record set the value.
        auto earliest = std::chrono::system_clock::time_point::max();
        // `entries.size()` is no valid position, so it marks that no record of this session has
        // been read yet.
        std::size_t first = entries.size(), last = 0;
        bool anyRestorable = false;
        for (const QModelIndex& row : records) {
            const OrletCore::JournalEntry* record = list.entry(row);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(row.data(JournalModel::kindRole).toInt(), static_cast<int>(JournalModel::Kind::entry));
            EXPECT_EQ(row.data(JournalModel::idRole).toString().toStdString(), record->id);
            EXPECT_EQ(record->sessionID, id) << record->id << " stands under another session";
            expectNoTick(row);
            ASSERT_TRUE(position.contains(record->id)) << record->id << " is no record of the journal";
            const std::size_t at = position.at(record->id);
            // A position equal to the last one passes here; a record shown twice is caught by the
            // count in `shown` at the end.
            EXPECT_TRUE(at >= last || first == entries.size()) << record->id << " out of the journal's order";
            first = std::min(first, at);
            last = at;
            earliest = std::min(earliest, record->time);
            ++shown[record->id];
            // A record that can be put back says so, with its key.
            const bool canPutBack = restorable.contains(record->id);
            anyRestorable = anyRestorable || canPutBack;
            EXPECT_EQ(row.data(JournalModel::restorableRole).toBool(), canPutBack) << record->id;
            // The opening bracket after the text is where the key follows, so the text without a
            // key does not pass.
            EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString().contains(JournalModel::putBackText(JournalModel::Kind::entry) + " ("),
                      canPutBack)
                << record->id;
            EXPECT_TRUE(row.flags().testFlag(Qt::ItemNeverHasChildren)) << record->id;
        }
        // The session's own flag must agree with its records: one that can be put back is enough,
        // and none means false.
        EXPECT_EQ(session.data(JournalModel::restorableRole).toBool(), anyRestorable) << "Put Back All";
        // Newest first by the earliest record; sessions of one time in the order they first appear.
        if (previous) {
            // A session whose earliest record is from 10:00 may be followed by one from 9:00, not
            // by one from 11:00. At equal times the one whose first record stands later in the
            // journal comes second.
            EXPECT_TRUE(earliest < previous->first || (earliest == previous->first && first > previous->second))
                << "session " << id << " out of order";
        }
        previous = std::pair(earliest, first);
    }
    // Looking up a record that was not shown creates a count of 0, so a missing record fails here
    // just as one shown twice does.
    for (const OrletCore::JournalEntry& entry : entries) EXPECT_EQ(shown[entry.id], 1) << entry.id << " shows once";
}

void expectConsistent(const VeltraneOrlet::JournalModel& list, const OrletCore::JournalRecords& entries)
{
    expectConsistent(list, entries.toVector());
}

void expectConsistent(const VeltraneOrlet::AppListModel& list, const std::vector<OrletCore::InstalledApp>& apps,
                      const QString& search)
{
    using VeltraneOrlet::AppListModel;
    walk(list);
    // The expected filter, kept apart from the model's own: an empty search passes every
    // application, otherwise the name must contain the text in either case.
    const auto passes = [&](const OrletCore::InstalledApp& app) {
        return search.isEmpty() || Text::of(app.name).contains(search, Qt::CaseInsensitive);
    };
    // Headers and applications go into one list of strings, with "# " marking a header, so a
    // single comparison covers headers, order, omissions and repeats.
    std::vector<std::string> expected;
    for (const AppListModel::Section& section : AppListModel::sections()) {
        bool headed = false;
        for (const OrletCore::InstalledApp& app : apps) {
            if (app.status != section.status || !passes(app)) continue;
            // The header is added with the first application that passes, so a section whose
            // applications are all filtered out is expected to have none.
            if (!headed) expected.push_back(std::string("# ") + section.title);
            headed = true;
            expected.push_back(app.path);
        }
    }
    std::vector<std::string> rows;
    for (const QModelIndex& row : childrenOf(list, {})) {
        if (row.data(AppListModel::headerRole).toBool()) {
            rows.push_back("# " + row.data().toString().toStdString());
            EXPECT_EQ(row.flags(), Qt::NoItemFlags) << "a header takes no part";
            continue;
        }
        const std::string path = row.data(AppListModel::pathRole).toByteArray().toStdString();
        rows.push_back(path);
        // `rowOf` counts headers too: under one header, the first application is at row 1.
        EXPECT_EQ(list.rowOf(path), row.row()) << path;
        EXPECT_TRUE(row.flags().testFlag(Qt::ItemIsSelectable)) << path;
    }
    EXPECT_EQ(rows, expected);
    // An application the search hides must have no row at all, so a stale row number from before
    // the search fails here.
    for (const OrletCore::InstalledApp& app : apps) {
        if (!passes(app)) {
            EXPECT_EQ(list.rowOf(app.path), -1) << app.path << " is not listed";
        }
    }
}

void expectConsistent(const VeltraneOrlet::ReportEntriesModel& list, const OrletCore::DeletionReport& report)
{
    using VeltraneOrlet::ReportEntriesModel;
    walk(list);
    // Moved comes before skipped, and a part of the report without entries gets no section; an
    // empty report therefore expects no rows.
    std::vector<ReportEntriesModel::Section> sections;
    if (!report.moved.empty()) sections.push_back(ReportEntriesModel::Section::moved);
    if (!report.skipped.empty()) sections.push_back(ReportEntriesModel::Section::skipped);
    EXPECT_EQ(list.sections(), sections);
    const std::vector<QModelIndex> heads = childrenOf(list, {});
    // Asserted, because each head is matched below with the section at the same position.
    ASSERT_EQ(heads.size(), sections.size());
    for (std::size_t s = 0; s < heads.size(); ++s) {
        EXPECT_TRUE(heads[s].data(ReportEntriesModel::isSectionRole).toBool());
        std::vector<std::string> titles;
        for (const QModelIndex& row : childrenOf(list, heads[s])) {
            EXPECT_FALSE(row.data(ReportEntriesModel::isSectionRole).toBool());
            titles.push_back(row.data(ReportEntriesModel::titleRole).toString().toStdString());
        }
        std::vector<std::string> expected;
        // The section's kind, not its position, picks the entries: when nothing was moved, the
        // first head is the skipped one.
        if (sections[s] == ReportEntriesModel::Section::moved)
            for (const auto& entry : report.moved) expected.push_back(entry.title);
        else
            for (const auto& entry : report.skipped) expected.push_back(entry.title);
        EXPECT_EQ(titles, expected) << "the report's order";
    }
}

} // namespace VeltraneOrletTest::ListChecks
