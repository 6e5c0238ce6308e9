// The clean-up screens and the Journal used with the keyboard alone, in the main window: the focus
// reaches each list, the keys move its current row and tick it, Return opens the confirmation and
// confirms it; a row that cannot be ticked says why; the reveal key and the row's menu; the focus
// mark, which shows while the keyboard is in use, and its pictures.

#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"
#include "VeltraneOrlet/views/settings/SettingsView.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"
#include "tests/VeltraneOrlet/views/MapFixture.hpp"
#include "tests/support/AppBundles.hpp"
#include "tests/support/NextSecond.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>
#include <QTest>
#include <QToolTip>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sends a key to the widget that holds the focus, as the keyboard does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle(0.01);
}

// Presses Tab until `target` has the focus, at most once round the window.
bool tabTo(const QWidget* target)
{
    for (int i = 0; i < 40 && !target->hasFocus(); ++i) press(Qt::Key_Tab);
    return target->hasFocus();
}

// Whether `widget` draws its focus ring now, as the style is told: it holds the focus, and its
// window shows focus for the keyboard.
bool ringShown(const QWidget* widget)
{
    QStyleOption option;
    option.initFrom(widget);
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

// A file of the temporary home as a clean-up item of `module`, stamped as it is now.
OrletCore::DeletionItem onDiskItem(OrletCore::DeletionModule module, const std::string& path)
{
    OrletCore::DeletionItem made = item(module, path);
    made.scanStamp = OrletCore::FileStamp::of(path).value();
    made.estimatedBytes = made.scanStamp.size;
    return made;
}

// An application whose plan is its bundle (blocked, not measured) and the leftovers on disk.
void installTool(AppEnvironment& environment)
{
    const std::string home = environment.home;
    environment.core.installedApps = [home](const std::vector<std::string>&) {
        return std::vector{OrletTest::installedApp(home + "/Applications/Tool.app", "Tool", "com.example.tool")};
    };
    environment.core.planUninstall = [](const OrletCore::InstalledApp& app, const std::vector<OrletCore::InstalledApp>&,
                                        const OrletCore::LeftoverMatcher&, const OrletCore::SafetyPolicy&) {
        OrletCore::UninstallPlan plan;
        plan.app = app;
        OrletCore::DeletionItem bundle = item(OrletCore::DeletionModule::uninstall, app.path, "Needs an administrator");
        bundle.root = OrletCore::AllowedRoot::applicationBundle;
        plan.items.push_back(bundle);
        const std::string library = fs::path(app.path).parent_path().parent_path().string() + "/Library/";
        for (const char* leftover : {"Caches/com.example.tool", "Logs/Tool"}) {
            if (!fs::exists(library + leftover)) continue; // moved by now: the plan made again lacks it
            OrletCore::DeletionItem made = onDiskItem(OrletCore::DeletionModule::uninstall, library + leftover);
            made.root = OrletCore::AllowedRoot::leftover;
            plan.items.push_back(made);
        }
        return plan;
    };
}

// The main window over the clean-up model, active, showing a screen.
class Keyboard : public ::testing::Test {
public:
    Keyboard() : env(installTool) {}
    ~Keyboard() override { window.reset(); }

    void open(Screen screen)
    {
        window = std::make_unique<MainWindow>(*env.model);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
        env.model->setScreen(screen);
        settle();
    }

    template <typename T = RowView>
    T* find(const char* name) const
    {
        return W::byName<T>(*window, QString::fromLatin1(name));
    }
    // Tabs from the sidebar to the list once it shows rows.
    void reach(QAbstractItemView* view)
    {
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->model()->rowCount() > 0; }));
        ASSERT_TRUE(tabTo(view)) << "Tab reaches the list";
    }

    // Rows of the screens, on disk; each answers their paths in the list's order.
    std::vector<std::string> largeOld(std::optional<std::string> blockedReason = std::nullopt)
    {
        std::vector<OrletCore::LargeOldQuery::Row> rows;
        std::vector<std::string> paths;
        for (const char* name : {"Movies/a.mov", "Movies/b.mov", "Movies/c.mov"}) {
            paths.push_back(env.fake.home.writeFile(name, std::string(2000, 'm')));
            OrletCore::LargeOldQuery::Row row = largeOldRow(paths.back(), 2000);
            row.item = onDiskItem(OrletCore::DeletionModule::largeOld, paths.back());
            if (rows.size() == 1) row.item.blockedReason = blockedReason;
            rows.push_back(row);
        }
        env.setLargeOld(rows);
        return paths;
    }
    std::vector<std::string> duplicates()
    {
        const OrletCore::DuplicateGroup group = onDisk(
            duplicateGroup(16, {env.home() + "/Projects/copies/p1", env.home() + "/Projects/copies/p2"}), env.fake.home);
        env.setDuplicates({group});
        env.loadDuplicates();
        return {group.files[0].path, group.files[1].path};
    }
    std::vector<std::string> emptyFolders()
    {
        std::vector<OrletCore::EmptyFolderFinder::Row> rows;
        std::vector<std::string> paths;
        for (const char* name : {"Old/one", "Old/two"}) {
            paths.push_back(env.fake.home.makeFolder(name));
            OrletCore::EmptyFolderFinder::Row row = emptyFolderRow(paths.back());
            row.item = onDiskItem(OrletCore::DeletionModule::emptyFolders, paths.back());
            rows.push_back(row);
        }
        env.setTidy(rows, {});
        return paths;
    }
    std::vector<std::string> brokenShortcuts()
    {
        std::vector<OrletCore::BrokenShortcutFinder::Row> rows;
        std::vector<std::string> paths;
        // Files stand for the shortcuts: the deletion side never moves a symbolic link.
        for (const char* name : {"Desktop/gone alias", "Desktop/lost alias"}) {
            paths.push_back(env.fake.home.writeFile(name, "alias"));
            OrletCore::BrokenShortcutFinder::Row row = shortcutRow(paths.back());
            row.item = onDiskItem(OrletCore::DeletionModule::brokenShortcuts, paths.back());
            rows.push_back(row);
        }
        env.setTidy({}, rows);
        return paths;
    }
    // The Tidy screen's other list, by its segment: Tab reaches the chosen segment, the arrow the other.
    void chooseBrokenShortcuts()
    {
        ASSERT_TRUE(tabTo(find<QPushButton>("emptyFoldersTab")));
        press(Qt::Key_Right);
        auto* segment = find<QPushButton>("brokenShortcutsTab");
        ASSERT_TRUE(segment->hasFocus());
        ASSERT_TRUE(segment->isChecked());
    }
    std::vector<std::string> uninstall()
    {
        env.fake.home.makeFolder("Applications/Tool.app/Contents");
        env.fake.home.writeFile("Library/Caches/com.example.tool/cache.db", "c");
        env.fake.home.writeFile("Library/Logs/Tool/tool.log", "l");
        return {env.home() + "/Applications/Tool.app", env.home() + "/Library/Caches/com.example.tool"};
    }
    // Tabs to the list of applications; the key chooses the first, whose plan then shows.
    void chooseTool(Qt::Key key = Qt::Key_Space)
    {
        auto* apps = find<QListView>("appList");
        ASSERT_TRUE(waitUntil([&] { return apps->model()->rowCount() > 1; }));
        ASSERT_TRUE(tabTo(apps));
        EXPECT_TRUE(FocusMark::shown(apps));
        EXPECT_EQ(apps->currentIndex().row(), 1) << "the first application, not the section's header";
        press(key);
        ASSERT_TRUE(waitUntil([&] { return env.model->uninstallPlan().has_value(); }));
    }
    // Ends the scan that runs, with a tree of the home folder.
    void endScan()
    {
        CoreServices::ScanCompletion completion;
        {
            std::lock_guard guard(env.fake.log->lock);
            completion = env.fake.log->scanCompletions.back();
        }
        completion(OrletCore::ScanResult{OrletTest::makeTree(env.home(), {{"a.bin", 4096}}), false, {}, {}, 0});
        ASSERT_TRUE(waitUntil([&] { return env.model->scanState() != AppModel::ScanState::scanning; }));
        settle();
    }
    // Moves the files to the Trash in one session of the model, and closes its report.
    void moveToTrash(const std::vector<std::string>& paths)
    {
        std::vector<OrletCore::DeletionItem> items;
        for (const std::string& path : paths) items.push_back(onDiskItem(OrletCore::DeletionModule::largeOld, path));
        env.model->setLastReport(std::nullopt);
        env.model->requestTrash(items);
        env.model->confirmTrash();
        ASSERT_TRUE(waitUntil([&] { return env.model->lastReport().has_value(); }));
        env.model->setLastReport(std::nullopt);
    }

    // Waits until a sheet of kind `Sheet` stands over the window, active.
    template <typename Sheet>
    void waitForSheet()
    {
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<Sheet*>(window->sheets().current()) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->sheets().current()));
    }
    // Return on the list opens the confirmation of its ticks, Return moves them; the finders then
    // find nothing more.
    void moveTheTicks()
    {
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ConfirmTrashSheet>());
        env.setLargeOld({});
        env.setTidy({}, {});
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ReportView>());
    }
    // A key closes the sheet, and the window is active again.
    void closeSheet(Qt::Key key)
    {
        press(key);
        ASSERT_TRUE(waitUntil([&] { return window->sheets().current() == nullptr; }));
        window->activateWindow(); // as the desktop does when a window's dialog closes
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }
    // The ticks of the list moved, which empties it, and its report closed by `key`.
    void emptyTheList(const char* list, Qt::Key key)
    {
        ASSERT_NO_FATAL_FAILURE(moveTheTicks());
        ASSERT_TRUE(waitUntil([&] { return !W::isShown(find(list)); })) << "the list empties";
        ASSERT_NO_FATAL_FAILURE(closeSheet(key));
    }
    void scanFromTheKeyboard(Qt::Key key)
    {
        press(key, Qt::ControlModifier);
        ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
        settle();
    }

    CleanupModel env;
    std::unique_ptr<MainWindow> window;
};

// Each list screen from the keyboard: from the sidebar, Tab reaches the list and marks its first
// row; Down moves to the second; Space ticks it; Return opens the confirmation of that item and
// Return confirms it, which moves it to the Trash.
struct ListCase {
    const char* name;
    Screen screen;
    const char* list;       // the list's object name
    const char* moveButton; // the screen's move button's object name
    std::function<std::vector<std::string>(Keyboard&)> fill; // the rows' paths, in order
    // Keys before the list is reached (the Uninstall screen chooses its application first).
    std::function<void(Keyboard&)> before;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class KeyboardLists : public Keyboard, public ::testing::WithParamInterface<ListCase> {};

TEST_P(KeyboardLists, TickAndMoveWithoutAMouse)
{
    const ListCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    const std::vector<std::string> paths = c.fill(*this);
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
    }

    RowView* view = find(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    EXPECT_TRUE(FocusMark::shown(view));
    ASSERT_TRUE(view->currentIndex().isValid()) << "the focus marks a row";
    const QModelIndex first = view->currentIndex();
    press(Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), first.row() + 1);
    EXPECT_EQ(view->currentIndex().parent(), first.parent());

    press(Qt::Key_Space);
    auto* move = find<QPushButton>(c.moveButton);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->text(), QStringLiteral("Move 1 to Trash\u2026"));

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ConfirmTrashSheet*>(window->sheets().current()) != nullptr; }))
        << "Return opens the confirmation";
    auto* sheet = qobject_cast<ConfirmTrashSheet*>(window->sheets().current());
    ASSERT_EQ(sheet->items().size(), 1u);
    EXPECT_EQ(sheet->items()[0].url, paths[1]);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReportView*>(window->sheets().current()) != nullptr; }))
        << "Return confirms";
    const OrletCore::DeletionReport& report = qobject_cast<ReportView*>(window->sheets().current())->report();
    ASSERT_EQ(report.moved.size(), 1u) << (report.skipped.empty() ? "" : report.skipped[0].reason);
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[0]));
}

// The focus mark spans the row: a step of the current row draws the row left and the row reached
// again across the whole list, or a piece of the mark stays behind on the one and is missing on
// the other.
TEST_P(KeyboardLists, AStepDrawsTheRowsLeftAndReachedWhole)
{
    const ListCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    c.fill(*this);
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
    }
    RowView* view = find(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const QModelIndex left = view->currentIndex();
    ASSERT_TRUE(left.isValid());
    settle();

    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    view->viewport()->installEventFilter(&painted);
    press(Qt::Key_Down);
    const QModelIndex reached = view->currentIndex();
    ASSERT_NE(reached, left);
    ASSERT_TRUE(waitUntil([&] { return !painted.region.isEmpty(); }));
    settle();
    view->viewport()->removeEventFilter(&painted);

    for (const QModelIndex& row : {left, reached}) {
        const QRect cell = view->visualRect(row);
        const QRegion whole(0, cell.top(), view->viewport()->width(), cell.height());
        EXPECT_TRUE((whole - painted.region).isEmpty()) << "row " << row.row() << " drawn only in part";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, KeyboardLists,
    ::testing::Values(
        ListCase{"LargeOld", Screen::large, "cleanupTable", "moveButton", [](Keyboard& k) { return k.largeOld(); }, {}},
        ListCase{"TidyEmptyFolders", Screen::tidy, "emptyFoldersTable", "moveButton",
                 [](Keyboard& k) { return k.emptyFolders(); }, {}},
        ListCase{"TidyBrokenShortcuts", Screen::tidy, "brokenShortcutsTable", "moveButton",
                 [](Keyboard& k) { return k.brokenShortcuts(); },
                 [](Keyboard& k) { k.chooseBrokenShortcuts(); }},
        ListCase{"Duplicates", Screen::duplicates, "duplicateGroups", "moveButton",
                 [](Keyboard& k) { return k.duplicates(); }, {}},
        // The bundle, blocked, is the first row; the second is a leftover.
        ListCase{"Uninstall", Screen::uninstall, "planItems", "moveToTrash", [](Keyboard& k) { return k.uninstall(); },
                 [](Keyboard& k) { k.chooseTool(); }}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Every list of the screens lets the keyboard go on: Tab leaves it forward and Shift+Tab back, and
// Escape in a list that stays while a scan runs cancels the scan, as it does anywhere in the window;
// none of it makes Qt complain (as it does of a delegate that takes its view for an editor).
struct ListFocusCase {
    const char* name;
    Screen screen;
    const char* list; // the list's object name
    std::function<void(Keyboard&)> fill;
    // Keys before the list is reached.
    std::function<void(Keyboard&)> before;
    // Whether the list stays while a scan runs (the lists built from the tree go with it).
    bool staysWhileScanning;
};

void PrintTo(const ListFocusCase& c, std::ostream* out) { *out << c.name; }

class KeyboardListFocus : public Keyboard, public ::testing::WithParamInterface<ListFocusCase> {};

TEST_P(KeyboardListFocus, TabLeavesTheListBothWaysAndEscapeCancelsTheScan)
{
    const ListFocusCase& c = GetParam();
    const W::FailOnWarnings warnings;
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    ASSERT_NO_FATAL_FAILURE(c.fill(*this));
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
    }
    auto* view = find<QAbstractItemView>(c.list);
    ASSERT_NO_FATAL_FAILURE(reach(view));
    press(Qt::Key_Down);

    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, view) << "Tab leaves the list";
    EXPECT_NE(next, nullptr);
    press(Qt::Key_Backtab);
    EXPECT_TRUE(view->hasFocus()) << "Shift+Tab comes back";
    press(Qt::Key_Backtab);
    EXPECT_FALSE(view->hasFocus()) << "Shift+Tab leaves the list";
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    press(Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus()) << "Tab comes back";

    if (!c.staysWhileScanning) return;
    env.model->startScan(env.home());
    settle();
    ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
    ASSERT_TRUE(view->hasFocus()) << "the list stays while the scan runs";
    press(Qt::Key_Escape);
    {
        std::lock_guard guard(env.fake.log->lock);
        EXPECT_TRUE(env.fake.log->scanCancellations.back()->isCancelled()) << "Escape in the list cancels the scan";
    }
    ASSERT_NO_FATAL_FAILURE(endScan());
}

INSTANTIATE_TEST_SUITE_P(
    EveryList, KeyboardListFocus,
    ::testing::Values(
        ListFocusCase{"LargeOld", Screen::large, "cleanupTable", [](Keyboard& k) { k.largeOld(); }, {}, false},
        ListFocusCase{"TidyEmptyFolders", Screen::tidy, "emptyFoldersTable", [](Keyboard& k) { k.emptyFolders(); }, {},
                      false},
        ListFocusCase{"TidyBrokenShortcuts", Screen::tidy, "brokenShortcutsTable",
                      [](Keyboard& k) { k.brokenShortcuts(); }, [](Keyboard& k) { k.chooseBrokenShortcuts(); }, false},
        ListFocusCase{"Duplicates", Screen::duplicates, "duplicateGroups", [](Keyboard& k) { k.duplicates(); }, {},
                      false},
        ListFocusCase{"UninstallApps", Screen::uninstall, "appList", [](Keyboard& k) { k.uninstall(); }, {}, true},
        ListFocusCase{"UninstallPlan", Screen::uninstall, "planItems", [](Keyboard& k) { k.uninstall(); },
                      [](Keyboard& k) { k.chooseTool(); }, true},
        ListFocusCase{"Journal", Screen::journal, "journalList",
                      [](Keyboard& k) {
                          const std::string path = k.env.fake.home.writeFile("Old/a.txt", "x");
                          ASSERT_NO_FATAL_FAILURE(k.moveToTrash({path}));
                      },
                      {}, true}),
    [](const ::testing::TestParamInfo<ListFocusCase>& info) { return std::string(info.param.name); });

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

// The arrows, Home, End and the page keys move from row to row, past the groups' titles.
TEST_F(Keyboard, TheKeysMoveFromRowToRowPastTheTitles)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    std::vector<OrletCore::DuplicateGroup> groups;
    for (const char* folder : {"/Projects/one/", "/Projects/two/"})
        groups.push_back(onDisk(duplicateGroup(16, {env.home() + folder + "p1", env.home() + folder + "p2"}), env.fake.home));
    env.setDuplicates(groups);
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    ASSERT_NO_FATAL_FAILURE(open(Screen::duplicates));
    RowView* view = find("duplicateGroups");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    // Rows: 0 title, 1 and 2 copies, 3 title, 4 and 5 copies.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Down, 2}, {Qt::Key_Down, 4}, {Qt::Key_Up, 2},     {Qt::Key_End, 5},
        {Qt::Key_Home, 1}, {Qt::Key_PageDown, 5}, {Qt::Key_PageUp, 1}, {Qt::Key_Up, 1},
    };
    EXPECT_EQ(view->currentIndex().row(), 1);
    for (const auto& [key, row] : steps) {
        press(key);
        EXPECT_EQ(view->currentIndex().row(), row) << QKeySequence(key).toString().toStdString();
    }
}

// A search started from the keyboard keeps the focus on the screen's work: Space on "Find
// Duplicates" leaves it on "Cancel", and the search's end on the groups found, or on "Search Again"
// when none were; a search cancelled from the keyboard ends the same way. Never on the sidebar.
struct SearchCase {
    const char* name;
    bool found;
    bool cancelled;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class DuplicateSearchFocus : public Keyboard, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(DuplicateSearchFocus, StaysOnTheScreensWork)
{
    const SearchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    if (c.found) duplicates();
    env.answers->holdDuplicates = true;
    ASSERT_NO_FATAL_FAILURE(open(Screen::duplicates));
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    auto* search = find<QPushButton>("searchButton");
    ASSERT_TRUE(tabTo(search));

    press(Qt::Key_Space);
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1));
    auto* cancel = find<QPushButton>("cancelButton");
    EXPECT_TRUE(cancel->hasFocus()) << "the search goes on: its Cancel has the focus";
    if (c.cancelled) {
        press(Qt::Key_Space);
        EXPECT_TRUE(cancel->hasFocus()) << "until the search has stopped";
    }
    env.duplicatesJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    settle();
    QWidget* expected = c.found ? static_cast<QWidget*>(find("duplicateGroups")) : search;
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, expected) << (focused ? focused->objectName().toStdString() : "nothing has the focus");
    if (c.found) {
        EXPECT_TRUE(FocusMark::shown(expected)) << "with its mark: the keyboard is in use";
    } else {
        EXPECT_EQ(search->text(), "Search Again");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, DuplicateSearchFocus,
                         ::testing::Values(SearchCase{"GroupsFound", true, false}, SearchCase{"NoneFound", false, false},
                                           SearchCase{"CancelledFromTheKeyboard", true, true}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The toolbar's two buttons take each other's place and the focus, whichever screen shows: Space on
// "Scan" leaves it on "Cancel Scan", and the scan's end on "Scan". Escape in the window cancels the
// running scan, as does the File menu's "Cancel Scan", which only a running scan enables.
struct HandOverCase {
    const char* name;
    Screen screen;
    bool scanned; // a tree is there before the scan (the screen shows it, and goes back to waiting)
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class ToolbarHandOver : public Keyboard, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(ToolbarHandOver, TheToolbarsButtonsHandTheFocusOnAndEscapeCancelsTheScan)
{
    const HandOverCase& c = GetParam();
    if (c.scanned) {
        ASSERT_NO_FATAL_FAILURE(env.finishScan());
    }
    ASSERT_NO_FATAL_FAILURE(open(c.screen));
    ScanToolbar& toolbar = window->scanToolbar();
    QAction* cancelItem = W::action(*window, "Cancel Scan");
    ASSERT_NE(cancelItem, nullptr);
    EXPECT_FALSE(cancelItem->isEnabled());
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(toolbar.scanButton()));

    const std::size_t before = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCompletions.size();
    }();
    const auto scans = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCompletions.size() - before;
    };
    const auto cancelled = [&] {
        std::lock_guard guard(env.fake.log->lock);
        return env.fake.log->scanCancellations.back()->isCancelled();
    };

    press(Qt::Key_Space);
    ASSERT_EQ(scans(), 1u);
    ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
    settle();
    EXPECT_FALSE(W::isShown(toolbar.scanButton()));
    EXPECT_TRUE(toolbar.cancelButton()->hasFocus()) << "the scan goes on, its Cancel Scan has the focus";
    EXPECT_TRUE(cancelItem->isEnabled());
    ASSERT_NO_FATAL_FAILURE(endScan());
    EXPECT_TRUE(toolbar.scanButton()->hasFocus()) << "the scan has ended: Scan again";
    EXPECT_FALSE(cancelItem->isEnabled());

    // Space on Cancel Scan cancels, and the end of the scan cancelled gives Scan the focus, which
    // Space presses again; and so on.
    for (std::size_t round = 0; round < 2; ++round) {
        press(Qt::Key_Space);
        ASSERT_EQ(scans(), 2 + round) << "Space on Scan scans again";
        ASSERT_TRUE(toolbar.cancelButton()->hasFocus());
        press(Qt::Key_Space);
        EXPECT_TRUE(cancelled());
        ASSERT_NO_FATAL_FAILURE(endScan());
        EXPECT_TRUE(toolbar.scanButton()->hasFocus());
    }

    // Escape wherever the focus is in the window: here on the sidebar.
    press(Qt::Key_Space);
    ASSERT_EQ(scans(), 4u);
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(cancelled());
    press(Qt::Key_Escape);
    EXPECT_TRUE(cancelled()) << "Escape cancels the running scan";
    ASSERT_NO_FATAL_FAILURE(endScan());

    // The menu's item does the same.
    env.model->startScan(env.home());
    ASSERT_EQ(scans(), 5u);
    cancelItem->trigger();
    EXPECT_TRUE(cancelled());
    ASSERT_NO_FATAL_FAILURE(endScan());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ToolbarHandOver,
                         ::testing::Values(HandOverCase{"Overview", Screen::overview, false},
                                           HandOverCase{"MapBeforeAnyScan", Screen::map, false},
                                           HandOverCase{"Map", Screen::map, true},
                                           HandOverCase{"LargeOld", Screen::large, true},
                                           HandOverCase{"Duplicates", Screen::duplicates, true},
                                           HandOverCase{"Uninstall", Screen::uninstall, true},
                                           HandOverCase{"Tidy", Screen::tidy, true},
                                           HandOverCase{"Journal", Screen::journal, true}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

// The main window over a real scan of a folder of the temporary home, showing the map.
struct KeyboardMap {
    CleanupModel env{[](AppEnvironment& environment) { environment.core.scan = CoreServices::live().scan; }};
    std::unique_ptr<MainWindow> window;
    std::string root;

    // Scans the folder: "Movies" the largest entry, "Documents" the next, then a file.
    void scan()
    {
        root = scanFiles(env.fake, *env.model,
                         {{"Movies/holiday.mov", 400'000}, {"Movies/trip.mov", 200'000}, {"Documents/thesis.pdf", 150'000},
                          {"Documents/notes.txt", 60'000}, {"song.mp3", 90'000}});
    }
    void open()
    {
        window = std::make_unique<MainWindow>(*env.model);
        window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
        env.model->setScreen(Screen::map);
        settle();
        ASSERT_NE(view(), nullptr);
    }
    MapView* view() const { return window->findChild<MapView*>(); }
    MapController& map() const { return view()->controller(); }
    std::int64_t node(const std::string& relative) const
    {
        const OrletCore::FileTree& tree = *env.model->tree();
        for (std::int64_t i = 0; i < tree.count(); ++i)
            if (tree.walkedPath(i) == (relative.empty() ? root : root + "/" + relative)) return i;
        ADD_FAILURE() << "no node " << relative;
        return -1;
    }
    // Waits for the tiles of `folder`, laid out.
    bool laidOut(const std::string& folder)
    {
        const std::int64_t focus = node(folder);
        return waitUntil([&] {
            return map().focus() == focus && map().layoutKey() && map().layoutKey()->focus == focus &&
                   !map().layoutJob().busy() && !map().tiles().empty();
        });
    }
    // The node of the current tile; -1 for none or a tile of no node.
    std::int64_t current() const
    {
        const std::int64_t* index = map().current() ? map().current()->content.nodeIndex() : nullptr;
        return index != nullptr ? *index : -1;
    }
    QString readout() const { return W::byName<ElidedLabel>(*view(), "readoutTitle")->text(); }
};

// The map from the keyboard alone: Tab reaches the canvas, which marks its largest tile and names it
// in the readout; an arrow moves to the neighbour that way; Return opens a folder and marks its
// first entry; Backspace comes back, to the folder it left; Shift+F10 and the menu key open the
// current tile's menu at the tile.
TEST(KeyboardMap, TabArrowsReturnBackspaceAndTheMenu)
{
    KeyboardMap k;
    ASSERT_NO_FATAL_FAILURE(k.scan());
    ASSERT_NO_FATAL_FAILURE(k.open());
    ASSERT_TRUE(k.laidOut(""));
    MapCanvas* canvas = k.view()->canvas();
    k.window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(k.map().current(), std::nullopt) << "no current tile before the keyboard comes";
    EXPECT_TRUE(W::label(*k.view(), "Click or Return opens a folder. Right-click or Shift+F10 for actions."))
        << "the hint names the keys";
    ASSERT_TRUE(tabTo(canvas)) << "Tab reaches the canvas";
    EXPECT_TRUE(FocusMark::shown(canvas));
    const std::int64_t movies = k.node("Movies"), documents = k.node("Documents");
    EXPECT_EQ(k.current(), movies) << "the largest tile first";
    EXPECT_EQ(k.readout(), QString::fromStdString(k.root + "/Movies")) << "named as hovering names it";

    // The arrow that leads from Movies to Documents, by where Documents lies.
    const auto rectOf = [&](std::int64_t node) { return TilePaint::rect(*tileOf(k.map().tiles(), node)); };
    const QRectF from = rectOf(movies), to = rectOf(documents);
    const Qt::Key toward = to.left() >= from.right() - 0.5 ? Qt::Key_Right
                           : to.top() >= from.bottom() - 0.5 ? Qt::Key_Down
                           : to.right() <= from.left() + 0.5 ? Qt::Key_Left
                                                              : Qt::Key_Up;
    press(toward);
    EXPECT_EQ(k.current(), documents);
    EXPECT_EQ(k.readout(), QString::fromStdString(k.root + "/Documents"));
    EXPECT_EQ(k.map().current()->depth, 0) << "among the shown level's tiles, not the folder's inside";

    press(Qt::Key_Return);
    ASSERT_TRUE(k.laidOut("Documents")) << "Return opens the folder";
    EXPECT_EQ(k.current(), k.node("Documents/thesis.pdf")) << "its largest entry is current";
    press(Qt::Key_End);
    EXPECT_EQ(k.current(), k.node("Documents/notes.txt"));
    press(Qt::Key_Return);
    EXPECT_EQ(k.map().focus(), documents) << "Return on a file shows the folder that holds it, as a click does";

    press(Qt::Key_Backspace);
    ASSERT_TRUE(k.laidOut("")) << "Backspace comes back";
    EXPECT_EQ(k.current(), documents) << "to the folder it left";
    EXPECT_TRUE(canvas->hasFocus());

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Shift+F10", [] { press(Qt::Key_F10, Qt::ShiftModifier); }},
        {"menu key",
         [] {
             QContextMenuEvent request(QContextMenuEvent::Keyboard, {}, QCursor::pos());
             QApplication::sendEvent(QApplication::focusWidget(), &request);
         }},
    };
    for (const auto& [name, openMenu] : ways) {
        SCOPED_TRACE(name);
        openMenu();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        QStringList items;
        for (QAction* action : menu->actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, (QStringList{"Show in File Manager", QString::fromUtf8("Open \u201cDocuments\u201d in the Map"), "-",
                                      QString::fromUtf8("Move to Trash\u2026")}));
        // At the tile, not at the pointer (a menu that would leave the screen moves along it).
        const QRectF menuPlace(canvas->mapFromGlobal(menu->pos()), menu->size());
        EXPECT_TRUE(rectOf(documents).intersects(menuPlace));
        EXPECT_GE(menuPlace.top(), rectOf(documents).top());
        EXPECT_LT(menuPlace.top(), rectOf(documents).bottom());
        EXPECT_EQ(k.current(), documents) << "the frame stays on the tile the menu is for";
        menu->actions()[1]->trigger();
        menu->close();
        ASSERT_TRUE(k.laidOut("Documents")) << "the menu's open item";
        k.window->activateWindow(); // as the desktop does when a menu closes
        ASSERT_TRUE(waitUntil([&] { return canvas->hasFocus(); }));
        press(Qt::Key_Up, Qt::AltModifier);
        ASSERT_TRUE(k.laidOut(""));
    }
}

// Pictures of the map's focus frame in a window of the least size, light and dark: on a folder
// at the top, and on a file inside the folder it opened.
TEST(KeyboardMap, PicturesOfTheFocusFrame)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        KeyboardMap k;
        ASSERT_NO_FATAL_FAILURE(k.scan());
        ASSERT_NO_FATAL_FAILURE(k.open());
        ASSERT_TRUE(k.laidOut(""));
        k.window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(k.view()->canvas()));
        press(Qt::Key_End);
        settle();
        EXPECT_FALSE(W::saveSnapshot(*k.window, "focus-map" + suffix).empty());
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        ASSERT_TRUE(k.laidOut("Movies"));
        press(Qt::Key_End);
        settle();
        EXPECT_FALSE(W::saveSnapshot(*k.window, "focus-map-inside" + suffix).empty());
    }
}

// The tooltip shown now, as plain text; empty when none shows.
QString shownTip()
{
    return QToolTip::isVisible() ? W::shownInTooltip(QToolTip::text()) : QString();
}

// A row that cannot be ticked keeps its tick and says why, as its tick does under the pointer:
// a blocked item, and the last copy of a group that stays.
TEST_F(Keyboard, BlockedAndLockedRowsSayWhyInsteadOfTicking)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    uninstall();
    ASSERT_NO_FATAL_FAILURE(open(Screen::uninstall));
    ASSERT_NO_FATAL_FAILURE(chooseTool(Qt::Key_Return));
    RowView* plan = find("planItems");
    ASSERT_NO_FATAL_FAILURE(reach(plan));
    const QModelIndex bundle = plan->currentIndex();
    ASSERT_EQ(bundle.data(), "Tool.app (the app)");
    EXPECT_EQ(bundle.data(Qt::AccessibleDescriptionRole).toString(), "Needs an administrator\n" + RowView::revealHint());
    press(Qt::Key_Space);
    EXPECT_EQ(bundle.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(find<QPushButton>("moveToTrash")->text(), QStringLiteral("Move 0 to Trash\u2026"));
    EXPECT_THAT(shownTip().toStdString(), HasSubstr("Needs an administrator"));
    QToolTip::hideText();

    ASSERT_NO_FATAL_FAILURE(duplicates());
    env.model->setScreen(Screen::duplicates);
    settle();
    RowView* copies = find("duplicateGroups");
    ASSERT_NO_FATAL_FAILURE(reach(copies));
    ASSERT_EQ(copies->currentIndex().row(), 1) << "the first copy, not the group's title";
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    const QModelIndex last = copies->currentIndex();
    EXPECT_EQ(last.data(Qt::AccessibleDescriptionRole).toString(),
              "One copy always stays\n" + RowView::revealHint());
    press(Qt::Key_Space);
    EXPECT_EQ(last.data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "one copy always stays";
    EXPECT_EQ(find<QPushButton>("moveButton")->text(), QStringLiteral("Move 1 to Trash\u2026"));
    EXPECT_EQ(shownTip(), "One copy always stays");
    QToolTip::hideText();
}

// Ctrl+Return shows the current row's item in the file manager, and says so in its tooltips; the
// menu key and Shift+F10 open the row's actions under it.
TEST_F(Keyboard, TheRevealKeyAndTheRowsMenu)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    const std::vector<std::string> paths = largeOld();
    ASSERT_NO_FATAL_FAILURE(open(Screen::large));
    RowView* view = find("cleanupTable");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const QModelIndex location = view->currentIndex().siblingAtColumn(LargeOldModel::location);
    EXPECT_THAT(location.data(Qt::ToolTipRole).toString().toStdString(), HasSubstr("Show in File Manager (Ctrl+Return)"));

    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(paths[0]));

    // The desktop turns the menu key into a request for a context menu of the focused widget;
    // Shift+F10 the list takes itself.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"menu key",
         [] {
             QContextMenuEvent request(QContextMenuEvent::Keyboard, {}, QCursor::pos());
             QApplication::sendEvent(QApplication::focusWidget(), &request);
         }},
        {"Shift+F10", [] { press(Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        press(Qt::Key_Down);
        open();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        })) << "the row's menu opens";
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
        EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence("Ctrl+Return"));
        // Under the row, not at the pointer.
        EXPECT_TRUE(view->viewport()->rect().contains(view->viewport()->mapFromGlobal(menu->pos())));
        menu->actions()[0]->trigger();
        menu->close();
        window->activateWindow(); // as the desktop does when a menu closes
        ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); }));
    }
    EXPECT_THAT(env.fake.desktop.log->of("reveal"), ElementsAre(paths[0], paths[1], paths[2]));
}

// Space or Return on a record puts it back; on a session's header, the whole session.
TEST_F(Keyboard, TheJournalPutsBackFromTheKeyboard)
{
    std::vector<std::string> paths;
    for (const char* name : {"Old/a.txt", "Old/b.txt", "Old/c.txt"}) paths.push_back(env.fake.home.writeFile(name, "x"));
    OrletTest::waitForTheNextSecond();
    ASSERT_NO_FATAL_FAILURE(moveToTrash({paths[0], paths[1]}));
    ASSERT_NO_FATAL_FAILURE(moveToTrash({paths[2]}));
    ASSERT_NO_FATAL_FAILURE(open(Screen::journal));
    RowView* view = find("journalList");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const auto kindOf = [](const QModelIndex& row) {
        return static_cast<JournalModel::Kind>(row.data(JournalModel::kindRole).toInt());
    };
    // The first session's header, whichever session is listed first.
    const QModelIndex header = view->currentIndex();
    ASSERT_EQ(kindOf(header), JournalModel::Kind::session);
    EXPECT_EQ(header.data(Qt::AccessibleDescriptionRole).toString(), "Put Back All (Return)");
    std::vector<std::string> session, others;
    for (const std::string& path : paths) {
        bool inSession = false;
        for (int r = 0; r < view->model()->rowCount(header); ++r)
            inSession |= view->model()->index(r, 0, header).data().toString().toStdString() == fs::path(path).filename();
        (inSession ? session : others).push_back(path);
    }
    ASSERT_FALSE(session.empty());

    press(Qt::Key_Down);
    ASSERT_EQ(kindOf(view->currentIndex()), JournalModel::Kind::entry);
    const std::string first = env.home() + "/Old/" + view->currentIndex().data().toString().toStdString();
    EXPECT_THAT(view->currentIndex().data(Qt::AccessibleDescriptionRole).toString().toStdString(),
                HasSubstr("Put Back (Return)"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(first); })) << "Space put the record back";
    ASSERT_TRUE(waitUntil([&] { return view->currentIndex().isValid(); }));
    EXPECT_EQ(env.home() + "/Old/" + view->currentIndex().data().toString().toStdString(), first)
        << "the current row stays where it was";

    press(Qt::Key_Up);
    ASSERT_EQ(kindOf(view->currentIndex()), JournalModel::Kind::session);
    press(Qt::Key_Return);
    for (const std::string& path : session) EXPECT_TRUE(waitUntil([&] { return fs::exists(path); })) << path;
    for (const std::string& path : others) EXPECT_FALSE(fs::exists(path)) << "another session stays: " << path;
}

// The sidebar marks its chosen row while the keyboard is in use, not after a click.
TEST_F(Keyboard, TheSidebarMarksItsFocusForTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    QListWidget* sidebar = window->rootView().sidebar();
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(0)).center());
    ASSERT_TRUE(sidebar->hasFocus());
    EXPECT_FALSE(FocusMark::shown(sidebar)) << "a click gives the focus without the mark";
    press(Qt::Key_Down);
    EXPECT_TRUE(FocusMark::shown(sidebar));
    EXPECT_EQ(env.model->screen(), Screen::map);
    press(Qt::Key_End);
    EXPECT_EQ(env.model->screen(), Screen::journal);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(2)).center());
    EXPECT_FALSE(FocusMark::shown(sidebar));
    EXPECT_EQ(env.model->screen(), Screen::large);
}

// The focus the program gives a list (the page of a list that comes back once a scan has ended) is
// marked while the keyboard is in use in the window, and not after a click gave it.
TEST_F(Keyboard, TheFocusTheProgramGivesIsMarkedWhileTheKeyboardIsInUse)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld();
    ASSERT_NO_FATAL_FAILURE(open(Screen::large));
    RowView* view = find("cleanupTable");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    QWidget* sidebar = window->rootView().sidebar();
    sidebar->setFocus(Qt::MouseFocusReason);
    view->setFocus();
    EXPECT_TRUE(FocusMark::shown(view)) << "the keyboard is in use";

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    EXPECT_FALSE(FocusMark::shown(view)) << "a click";
    window->setAttribute(Qt::WA_KeyboardFocusChange, false); // a window where no key moved the focus
    sidebar->setFocus(Qt::MouseFocusReason);
    view->setFocus();
    EXPECT_FALSE(FocusMark::shown(view));
}

// Pictures of the focus marks, light and dark: the sidebar, each kind of list, the Journal.
TEST_F(Keyboard, PicturesOfTheFocusMarks)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    largeOld("Managed by another program: remove it there");
    duplicates();
    uninstall();
    std::vector<std::string> moved;
    for (const char* name : {"Old/notes from the meeting.txt", "Old/draft.txt"}) moved.push_back(env.fake.home.writeFile(name, "x"));
    ASSERT_NO_FATAL_FAILURE(moveToTrash(moved));
    // Each list reached from the sidebar, then a key: the blocked row of Large & Old, a ticked copy,
    // a record of the Journal.
    struct Step {
        Screen screen;
        const char* list;
        Qt::Key key;
        const char* picture;
    };
    const Step steps[] = {
        {Screen::large, "cleanupTable", Qt::Key_Down, "focus-large-old"},
        {Screen::duplicates, "duplicateGroups", Qt::Key_Space, "focus-duplicates"},
        {Screen::journal, "journalList", Qt::Key_Down, "focus-journal"},
    };
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        const auto picture = [&](const std::string& name) {
            settle();
            EXPECT_FALSE(W::saveSnapshot(*window, name + suffix).empty()) << name;
        };
        ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
        window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down); // the Map
        press(Qt::Key_Down); // Large & Old
        picture("focus-sidebar");
        find<QCheckBox>("showSystemItems")->setChecked(true);

        for (const Step& step : steps) {
            env.model->setScreen(step.screen);
            ASSERT_NO_FATAL_FAILURE(reach(find(step.list)));
            press(step.key);
            picture(step.picture);
        }

        env.model->setScreen(Screen::uninstall);
        auto* apps = find<QListView>("appList");
        ASSERT_TRUE(waitUntil([&] { return apps->model()->rowCount() > 1; }));
        ASSERT_TRUE(tabTo(apps));
        picture("focus-uninstall-apps");
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return env.model->uninstallPlan().has_value(); }));
        ASSERT_NO_FATAL_FAILURE(reach(find("planItems")));
        press(Qt::Key_Down);
        picture("focus-uninstall-plan");
        window.reset();
    }
}

// The Settings window opens with its focus shown on its first switch, so a Tab and a Space there are
// no surprise; Tab moves the ring to the next control that can take it.
TEST_F(Keyboard, TheSettingsWindowOpensWithItsFocusShown)
{
    ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
    SettingsWindow settings(*env.model, window.get());
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
    auto* form = settings.findChild<SettingsView*>();
    ASSERT_NE(form, nullptr);
    QCheckBox* alert = form->alertSwitch();
    EXPECT_TRUE(alert->hasFocus()) << "the first switch";
    EXPECT_TRUE(ringShown(alert)) << "shown as having the focus, though no key was pressed yet";
    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, alert);
    EXPECT_EQ(next, form->loginSwitch()) << "the threshold is off with the alert";
    EXPECT_TRUE(ringShown(next));
    EXPECT_FALSE(qobject_cast<QCheckBox*>(next)->isChecked()) << "nothing was switched";

    // Opened again, the focus is on the first control again, and shown.
    settings.close();
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
    EXPECT_TRUE(alert->hasFocus());
    EXPECT_TRUE(ringShown(alert));
}

// Pictures of the focus rings, light and dark, in a window of the least size: the toolbar's Scan
// and Cancel Scan, the Settings window's first switch and its next control, a choice of a screen's
// header and the search field of the applications.
TEST_F(Keyboard, PicturesOfTheFocusRings)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        ASSERT_NO_FATAL_FAILURE(open(Screen::overview));
        window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(window->scanToolbar().scanButton()));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-toolbar-scan" + suffix).empty());
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return window->scanToolbar().cancelButton()->hasFocus(); }));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-toolbar-cancel" + suffix).empty());
        ASSERT_NO_FATAL_FAILURE(endScan());

        {
            SettingsWindow settings(*env.model, window.get());
            settings.show();
            settings.activateWindow();
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &settings; }));
            settle();
            EXPECT_FALSE(W::saveSnapshot(settings, "focus-settings" + suffix).empty());
            press(Qt::Key_Tab);
            settle();
            EXPECT_FALSE(W::saveSnapshot(settings, "focus-settings-next" + suffix).empty());
        }
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        // A choice of a screen's header, and a search field.
        env.model->setScreen(Screen::large);
        settle();
        QWidget* choices = find<Picker>("atLeastPicker")->combo();
        ASSERT_TRUE(tabTo(choices));
        EXPECT_TRUE(ringShown(choices));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-picker" + suffix).empty());
        env.model->setScreen(Screen::uninstall);
        settle();
        auto* search = find<QLineEdit>("appSearch");
        ASSERT_TRUE(tabTo(search));
        EXPECT_TRUE(ringShown(search));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*window, "focus-search" + suffix).empty());
        window.reset();
    }
}

// Pictures of the sheets' focus, light and dark, in a window of the least size: the confirmation
// as it opens (its move button has the focus), the report with the focus on each of its buttons in
// turn (Done, the default, as it opens), and the alert with the focus in its path.
TEST_F(Keyboard, PicturesOfTheSheetsFocus)
{
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        const auto picture = [&](const std::string& name) {
            settle();
            EXPECT_FALSE(W::saveSnapshot(*window, name + suffix).empty()) << name;
        };
        largeOld(); // the files again, as they are now
        ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
        ASSERT_NO_FATAL_FAILURE(open(Screen::large));
        window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
        ASSERT_NO_FATAL_FAILURE(reach(find("cleanupTable")));
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ConfirmTrashSheet>());
        EXPECT_TRUE(ringShown(QApplication::focusWidget())) << "the move button's ring, as the sheet opens";
        picture("focus-confirm-opens");

        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(waitForSheet<ReportView>());
        QDialog* sheet = window->sheets().current();
        {
            const OrletCore::DeletionReport& report = qobject_cast<ReportView*>(sheet)->report();
            ASSERT_EQ(report.moved.size(), 1u) << (report.skipped.empty() ? "" : report.skipped[0].reason);
        }
        const std::pair<const char*, const char*> buttons[] = {
            {"done", "focus-report-done"},
            {"openTrash", "focus-report-open-trash"},
            {"putBackAll", "focus-report-put-back-all"},
            {"export", "focus-report-export"},
        };
        for (const auto& [name, file] : buttons) {
            auto* button = sheet->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(tabTo(button)) << name;
            EXPECT_TRUE(ringShown(button)) << name;
            picture(file);
        }
        ASSERT_NO_FATAL_FAILURE(closeSheet(Qt::Key_Escape));

        const std::string path = env.home() + "/Documents/Projects/2026/Quarterly reports/"
                                              "a-very-long-file-name-that-goes-on-and-on-until-it-wraps.pdf";
        const LiveDesktop::FileManager fileManager{
            .showItem = [](const QUrl&, std::function<void(bool)> answered) { answered(false); },
            .open = [](const QUrl&) { return false; },
            .alert = LiveDesktop::FileManager::live([this] { return window.get(); }).alert,
        };
        LiveDesktop::reveal(fileManager, path);
        auto* box = window->findChild<QDialog*>("alertBox");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        auto* field = box->findChild<QTextEdit*>("alertPath");
        ASSERT_TRUE(tabTo(field));
        settle();
        EXPECT_FALSE(W::saveSnapshot(*box, "focus-alert-path" + suffix).empty());
        box->close();
        window.reset();
    }
}

} // namespace
} // namespace VeltraneOrlet
