// The keyboard stays on the shown screen when what held the focus there goes.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// The keyboard stays on the shown screen when what held the focus there goes: a move that empties
// the list leaves the focus, once its report closes, on the screen's first control, shown; a sheet
// closed over a list that stays gives it back to the list; a scan started from the keyboard, which
// takes the lists built from the tree away, leaves it on the screen's first control, never on the
// sidebar.
struct StayCase {
    const char* name;
    Screen screen;
    const char* list; // the list's object name; the keys start there
    std::function<void(Keyboard&)> fill;
    std::function<void(Keyboard&)> keys;
    // The control that has the focus in the end, by object name (a picker: its choices).
    const char* expected;
};

void PrintTo(const StayCase& c, std::ostream* out) { *out << c.name; }

class FocusStaysOnTheScreen : public Keyboard, public ::testing::WithParamInterface<StayCase> {
public:
    QWidget* control(const char* name) const
    {
        QWidget* found = find<QWidget>(name);
        if (auto* picker = qobject_cast<Picker*>(found)) return picker->combo();
        return found;
    }
};

TEST_P(FocusStaysOnTheScreen, WhenWhatHeldItGoes)
{
    const StayCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    ASSERT_NO_FATAL_FAILURE(c.fill(*this));
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    ASSERT_NO_FATAL_FAILURE(reach(find<QAbstractItemView>(c.list)));
    ASSERT_NO_FATAL_FAILURE(c.keys(*this));
    QWidget* expected = control(c.expected);
    ASSERT_NE(expected, nullptr) << c.expected;
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, expected) << (focused ? focused->objectName().toStdString() + " of " +
                                                   focused->metaObject()->className()
                                             : "nothing has the focus");
    EXPECT_TRUE(qobject_cast<QAbstractItemView*>(expected) ? FocusMark::shown(expected) : ringShown(expected))
        << "shown: the keyboard is in use";
    if (env.model->scanState() == AppModel::ScanState::scanning) {
        ASSERT_NO_FATAL_FAILURE(endScan());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, FocusStaysOnTheScreen,
    ::testing::Values(
        StayCase{"AMoveEmptiesLargeAndOldAndEscapeClosesTheReport", Screen::large, "cleanupTable",
                 [](Keyboard& k) {
                     const std::vector<std::string> paths = k.largeOld();
                     std::vector<OrletCore::LargeOldQuery::Row> rows;
                     rows.push_back(largeOldRow(paths[0], 2000));
                     rows.back().item = onDiskItem(OrletCore::DeletionModule::largeOld, paths[0]);
                     k.env.setLargeOld(rows);
                 },
                 [](Keyboard& k) {
                     press(Qt::Key_Space);
                     ASSERT_NO_FATAL_FAILURE(k.emptyTheList("cleanupTable", Qt::Key_Escape));
                 },
                 "atLeastPicker"},
        StayCase{"AMoveEmptiesTidyAndReturnClosesTheReport", Screen::tidy, "emptyFoldersTable",
                 [](Keyboard& k) { k.emptyFolders(); },
                 [](Keyboard& k) {
                     press(Qt::Key_Space);
                     press(Qt::Key_Down);
                     press(Qt::Key_Space);
                     ASSERT_NO_FATAL_FAILURE(k.emptyTheList("emptyFoldersTable", Qt::Key_Return));
                 },
                 "emptyFoldersTab"},
        StayCase{"TheConfirmationCancelledOverAListThatStays", Screen::large, "cleanupTable",
                 [](Keyboard& k) { k.largeOld(); },
                 [](Keyboard& k) {
                     press(Qt::Key_Space);
                     press(Qt::Key_Return);
                     ASSERT_NO_FATAL_FAILURE(k.waitForSheet<ConfirmTrashSheet>());
                     ASSERT_NO_FATAL_FAILURE(k.closeSheet(Qt::Key_Escape));
                 },
                 "cleanupTable"},
        StayCase{"AScanOfAFolderChosenFromDuplicates", Screen::duplicates, "duplicateGroups",
                 [](Keyboard& k) {
                     k.duplicates();
                     k.env.fake.desktop.log->chosenFolders.push_back(k.env.home());
                 },
                 [](Keyboard& k) { k.scanFromTheKeyboard(Qt::Key_O); },
                 "atLeastPicker"},
        // The folder chooser takes the window's activation meanwhile, and a short scan is over before
        // it comes back: the list that went and came back has the focus, shown.
        StayCase{"AShortScanWhileAChooserIsOpen", Screen::duplicates, "duplicateGroups",
                 [](Keyboard& k) { k.duplicates(); },
                 [](Keyboard& k) {
                     QWidget chooser;
                     chooser.show();
                     chooser.activateWindow();
                     ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
                     k.env.model->startScan(k.env.home());
                     settle();
                     ASSERT_NO_FATAL_FAILURE(k.endScan());
                     chooser.close();
                     k.window->activateWindow();
                     ASSERT_TRUE(QTest::qWaitForWindowActive(k.window.get()));
                     settle();
                 },
                 "duplicateGroups"},
        StayCase{"AScanOfTheWholeDiskFromLargeAndOld", Screen::large, "cleanupTable", [](Keyboard& k) { k.largeOld(); },
                 [](Keyboard& k) { k.scanFromTheKeyboard(Qt::Key_R); },
                 "atLeastPicker"}),
    [](const ::testing::TestParamInfo<StayCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace VeltraneOrlet
