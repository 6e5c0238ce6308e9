/*
 * Builds deletion items and reports by hand, feeds them to two list models and reads the rows back
 * through the models' roles. The confirmation model is flat, with one row per item. The report
 * model is a two-level tree, with section headings on top and entries under them. Data goes in
 * through the constructor and is not changed afterwards, so the indexes taken in a test stay
 * usable to its end.
 */
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"

#include "tests/VeltraneOrlet/support/widgets/ListChecks.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {
using VeltraneOrlet::ConfirmItemsModel;
using VeltraneOrlet::ReportEntriesModel;

// Leaves keep and note at their defaults; a test that needs them sets them afterwards. The id is
// derived from the path, so "/home/ann/b/copy.iso" gives "map:/home/ann/b/copy.iso".
OrletCore::DeletionItem item(std::string title, std::string path, std::uint64_t bytes)
{
    OrletCore::DeletionItem made;
    made.id = "map:" + path;
    made.title = std::move(title);
    made.url = path;
    made.estimatedBytes = bytes;
    return made;
}

TEST(ConfirmItemsModel, RowsCarryTheItemsTextsInTheirOrder)
{
    // Tags, a bare ampersand and an entity in one name show whether text is altered on its way
    // through the model.
    OrletCore::DeletionItem plain = item("<b>Tom & Jerry<br>&amp; co.mov", "/home/ann/<b>Tom & Jerry<br>&amp; co.mov", 0);
    OrletCore::DeletionItem twin = item("copy.iso", "/home/ann/b/copy.iso", 2'000'000);
    twin.keep = OrletCore::KeptCopy{"/home/ann/a/copy.iso", {}};
    twin.note = "May share storage with other files.";
    ConfirmItemsModel model({plain, twin});
    // In Fatal mode a breach of the item model contract aborts the run instead of only being
    // logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex first = model.index(0), second = model.index(1);
    EXPECT_EQ(first.data(ConfirmItemsModel::titleRole).toString(), "<b>Tom & Jerry<br>&amp; co.mov");
    EXPECT_EQ(first.data(ConfirmItemsModel::pathRole).toString(), "/home/ann/<b>Tom & Jerry<br>&amp; co.mov");
    EXPECT_EQ(first.data(ConfirmItemsModel::estimateRole).toString(), "about 0 B");
    // An absent keep or note has to be an invalid QVariant, not an empty string, so a view can
    // tell that there is nothing to show.
    EXPECT_FALSE(first.data(ConfirmItemsModel::keepRole).isValid());
    EXPECT_FALSE(first.data(ConfirmItemsModel::noteRole).isValid());
    // Qt renders tooltip text as rich text when it looks like markup, so the comparison is with
    // the text as displayed, not with the role's raw string.
    EXPECT_EQ(VeltraneOrletTest::Widgets::shownInTooltip(first.data(Qt::ToolTipRole).toString()),
              "/home/ann/<b>Tom & Jerry<br>&amp; co.mov");

    // Units are decimal: 2'000'000 bytes read as exactly 2 MB.
    EXPECT_EQ(second.data(ConfirmItemsModel::estimateRole).toString(), "about 2 MB");
    EXPECT_EQ(second.data(ConfirmItemsModel::keepRole).toString(), "Keeping: /home/ann/a/copy.iso");
    EXPECT_EQ(second.data(ConfirmItemsModel::noteRole).toString(), "May share storage with other files.");
    EXPECT_EQ(second.data(ConfirmItemsModel::idRole).toString(), "map:/home/ann/b/copy.iso");
}

TEST(ReportEntriesModel, SectionsAppearOnlyWithEntries)
{
    const OrletCore::DeletionReport::Moved moved{"a.mov", "/h/a.mov", 1500, std::nullopt};
    const OrletCore::DeletionReport::Moved noted{"b", "/h/b", 0, "Emptied folder"};
    const OrletCore::DeletionReport::Skipped skipped{"c", "/h/c", "In use by Preview"};
    struct Case {
        const char* what;
        std::vector<OrletCore::DeletionReport::Moved> moved;
        std::vector<OrletCore::DeletionReport::Skipped> skipped;
        QStringList headings;
    };
    const Case cases[] = {
        {"neither", {}, {}, {}},
        {"moved only", {moved, noted}, {}, {"Moved to Trash"}},
        {"skipped only", {}, {skipped}, {"Skipped"}},
        {"both", {moved}, {skipped}, {"Moved to Trash", "Skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrletCore::DeletionReport report;
        report.moved = c.moved;
        report.skipped = c.skipped;
        ReportEntriesModel model(report);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        VeltraneOrletTest::ListChecks::expectConsistent(model, report);
        QStringList headings;
        // Rows without a parent are the sections, and their number changes with the report: none,
        // one or two.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex heading = model.index(row, 0);
            EXPECT_TRUE(heading.data(ReportEntriesModel::isSectionRole).toBool());
            headings << heading.data().toString();
            // The heading's text decides which list the child count is compared with; "moved only"
            // expects 2 children, "skipped only" 1.
            const bool isMoved = headings.last() == "Moved to Trash";
            EXPECT_EQ(model.rowCount(heading), static_cast<int>(isMoved ? c.moved.size() : c.skipped.size()));
        }
        EXPECT_EQ(headings, c.headings);
    }

    OrletCore::DeletionReport report;
    report.moved = {moved, noted};
    report.skipped = {skipped};
    ReportEntriesModel model(report);
    VeltraneOrletTest::ListChecks::expectConsistent(model, report);
    // Skipped sits at row 1 here because the moved section exists; with nothing moved it would be
    // row 0.
    const QModelIndex movedSection = model.index(0, 0), skippedSection = model.index(1, 0);
    const QModelIndex first = model.index(0, 0, movedSection), second = model.index(1, 0, movedSection);
    EXPECT_EQ(first.data().toString(), "a.mov");
    // 1500 bytes are 1.5 KB in decimal units and round up to 2; division by 1024 would give about
    // 1.46 and round to 1.
    EXPECT_EQ(first.data(ReportEntriesModel::sizeRole).toString(), "2 KB");
    EXPECT_FALSE(first.data(ReportEntriesModel::detailRole).isValid());
    EXPECT_EQ(second.data(ReportEntriesModel::detailRole).toString(), "Emptied folder");
    EXPECT_EQ(second.data(ReportEntriesModel::sizeRole).toString(), "0 B");
    const QModelIndex reason = model.index(0, 0, skippedSection);
    EXPECT_EQ(reason.data().toString(), "c");
    EXPECT_EQ(reason.data(ReportEntriesModel::detailRole).toString(), "In use by Preview");
    EXPECT_FALSE(reason.data(ReportEntriesModel::sizeRole).isValid());
    // The way back up must lead to the same section index, which tree views rely on.
    EXPECT_EQ(model.parent(reason), skippedSection);
}

} // namespace
