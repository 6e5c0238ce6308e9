#pragma once

// Consistency checks of the lists' item models, for the tests to call after each change they make:
// each walks a model from its root and fails the test where its rows, their parents and indexes,
// their ticks and their counts disagree with one another or with the source the model shows.

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"
#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalRecords.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QAbstractItemModelTester;

namespace VeltraneOrlet {
class AppListModel;
class DuplicatesModel;
class ItemsModel;
class JournalModel;
class PlanModel;
class ReportEntriesModel;
} // namespace VeltraneOrlet

namespace VeltraneOrletTest::ListChecks {

// Qt's model tester over `model` for as long as the watch lives: it checks the indexes, parents
// and counts at once and again after every change the model signals (a reset, a dataChanged over
// rows that are not there), and each of its complaints fails the running test.
class Watch {
public:
    explicit Watch(QAbstractItemModel& model);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// The structure every list shares: each index the model makes is the one asked for and knows its
// parent, no row lies deeper than a section's, and a row that heads a section has no tick.

// A clean-up table over `source`, the model's items in its order: each row shows one of them, in
// their order; a row's tick shows whether its item is ticked and can be switched only when the
// item is not blocked (a blocked one refuses a switch); the ticked items come out in the source's
// order, hidden rows' included.
void expectConsistent(VeltraneOrlet::ItemsModel& list, const std::vector<OrletCore::DeletionItem>& source);

// The Duplicates list over `groups`: a section row per group in their order, each followed by its
// copies in order; a copy's tick shows whether its path is ticked; in a group with an unticked
// copy, only the last unticked one is locked; the ticked items name copies of groups that keep one,
// group by group, each keeping an unticked copy of its own group.
void expectConsistent(VeltraneOrlet::DuplicatesModel& list, const std::vector<OrletCore::DuplicateGroup>& groups);

// The Uninstall plan over `plan`: the items' section always (empty without a plan), the leftovers'
// only when there are any; the items and the leftovers in the plan's order; an item's tick shows
// whether its identifier is ticked and switches only when the item may move; leftovers have none;
// the ticked items and their sum follow the plan's order.
void expectConsistent(VeltraneOrlet::PlanModel& list, const std::optional<OrletCore::UninstallPlan>& plan);

// The Journal over `entries`: a session row per session, newest first by its earliest record, and
// under each the records of that session in journal order, every record once; the records that
// can be put back say so, with the key, and so does the header of each session that has one.
void expectConsistent(const VeltraneOrlet::JournalModel& list, const std::vector<OrletCore::JournalEntry>& entries);
void expectConsistent(const VeltraneOrlet::JournalModel& list, const OrletCore::JournalRecords& entries);

// The applications over `apps` and the search text: a header per section that lists any, in the
// sections' order, then its applications in the inventory's order, every one that the search lets
// through once; headers take no part, and `rowOf` finds each application's row.
void expectConsistent(const VeltraneOrlet::AppListModel& list, const std::vector<OrletCore::InstalledApp>& apps,
                      const QString& search);

// A deletion report's entries: "Moved to Trash" and "Skipped" only with entries, each with its
// entries in the report's order.
void expectConsistent(const VeltraneOrlet::ReportEntriesModel& list, const OrletCore::DeletionReport& report);

} // namespace VeltraneOrletTest::ListChecks
