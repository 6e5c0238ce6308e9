/*
 * Drives the real main window with key presses, over fake services and real files in a temporary
 * home. A test first puts rows or files in place, then opens a screen, tabs to a list and presses
 * keys; the helpers wait on the model or the sheets between steps, since results come back through
 * the event loop. The map fixture does the same with a scanned tree and the map's canvas. Helpers
 * that assert return early on failure, so callers wrap them to stop as well.
 */
#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "tests/VeltraneOrlet/views/MapFixture.hpp"
#include "tests/support/AppBundles.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>

namespace VeltraneOrletTest {

using namespace VeltraneOrlet;
namespace fs = std::filesystem;
namespace W = Widgets;

namespace {

// An application whose plan is its bundle (blocked, not measured) and the leftovers on disk.
void installTool(AppEnvironment& environment)
{
    // Copied, because the function below outlives this call.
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
        // Two parents up from the bundle is the home: HOME/Applications/Tool.app gives
        // HOME/Library/.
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

} // namespace

// The key goes to whichever widget has the focus, as a real one would, not to a widget the test
// picks. The short settle lets queued work, such as focus moves and deferred deletions, happen
// before the next key.
void press(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle(0.01);
}

// Presses nothing if the target already has the focus. The limit of 40 presses ends the loop when
// the target is not in the Tab order, and the answer is then false.
bool tabTo(const QWidget* target)
{
    for (int i = 0; i < 40 && !target->hasFocus(); ++i) press(Qt::Key_Tab);
    return target->hasFocus();
}

// Focus alone is not enough: Qt sets the second flag when the window's focus was last moved from
// the keyboard, so a widget focused by a click answers false here.
bool ringShown(const QWidget* widget)
{
    QStyleOption option;
    option.initFrom(widget);
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

// Text for failure messages: class, object name and, for a button, its label. Null is allowed, as
// nothing may have the focus.
std::string nameOf(const QWidget* widget)
{
    if (widget == nullptr) return "nothing";
    std::string name = std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += " \"" + W::unmnemonic(button->text()).toStdString() + "\"";
    return name;
}

void openMainWindow(std::unique_ptr<MainWindow>& window, AppModel& model, Screen screen, bool leastSize)
{
    window = std::make_unique<MainWindow>(model);
    if (leastSize) window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    window->show();
    window->activateWindow();
    // Qt reports a focus widget for the active window, so keys pressed before this would find no
    // target.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    model.setScreen(screen);
    settle();
}

// The stamp is read from the disk at this moment, so the file must exist already and must not
// change afterwards if the item is to match it.
OrletCore::DeletionItem onDiskItem(OrletCore::DeletionModule module, const std::string& path)
{
    OrletCore::DeletionItem made = item(module, path);
    made.scanStamp = OrletCore::FileStamp::of(path).value();
    made.estimatedBytes = made.scanStamp.size;
    return made;
}

Keyboard::Keyboard() : env(installTool) {}

// The window refers to the model, so it goes first, while the environment still holds that model.
Keyboard::~Keyboard() { window.reset(); }

void Keyboard::open(Screen screen)
{
    openMainWindow(window, *env.model, screen, false);
}

// The window shrinks after it was shown and the screen chosen, so the layout has to adapt;
// openMainWindow's own flag sets the size before showing.
void Keyboard::openAtTheLeastSize(Screen screen)
{
    ASSERT_NO_FATAL_FAILURE(open(screen));
    window->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
}

void Keyboard::reach(QAbstractItemView* view)
{
    ASSERT_NE(view, nullptr);
    // Rows may arrive after the screen opens, so Tab waits until the list is visible and has at
    // least one.
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->model()->rowCount() > 0; }));
    ASSERT_TRUE(tabTo(view)) << "Tab reaches the list";
}

std::vector<std::string> Keyboard::largeOld(std::optional<std::string> blockedReason)
{
    std::vector<OrletCore::LargeOldQuery::Row> rows;
    std::vector<std::string> paths;
    for (const char* name : {"Movies/a.mov", "Movies/b.mov", "Movies/c.mov"}) {
        paths.push_back(env.fake.home.writeFile(name, std::string(2000, 'm')));
        OrletCore::LargeOldQuery::Row row = largeOldRow(paths.back(), 2000);
        row.item = onDiskItem(OrletCore::DeletionModule::largeOld, paths.back());
        // One row is already in, so this is the second, b.mov: a blocked row between two free
        // ones.
        if (rows.size() == 1) row.item.blockedReason = blockedReason;
        rows.push_back(row);
    }
    env.setLargeOld(rows);
    return paths;
}

std::vector<std::string> Keyboard::duplicates()
{
    // The group is tied to files in the temporary home before the environment gets it, and its
    // paths are returned in the group's order.
    const OrletCore::DuplicateGroup group = onDisk(
        duplicateGroup(16, {env.home() + "/Projects/copies/p1", env.home() + "/Projects/copies/p2"}), env.fake.home);
    env.setDuplicates({group});
    env.loadDuplicates();
    return {group.files[0].path, group.files[1].path};
}

std::vector<std::string> Keyboard::emptyFolders()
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

std::vector<std::string> Keyboard::brokenShortcuts()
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

// Tab reaches the first segment and the Right arrow moves on to its neighbour, which must take
// both the focus and the choice.
void Keyboard::chooseBrokenShortcuts()
{
    ASSERT_TRUE(tabTo(find<QPushButton>("emptyFoldersTab")));
    press(Qt::Key_Right);
    auto* segment = find<QPushButton>("brokenShortcutsTab");
    ASSERT_TRUE(segment->hasFocus());
    ASSERT_TRUE(segment->isChecked());
}

// Makes on disk what installTool's plan looks for. That plan has three items, the bundle, the
// cache folder and the log folder; the paths returned are the first two.
std::vector<std::string> Keyboard::uninstall()
{
    env.fake.home.makeFolder("Applications/Tool.app/Contents");
    env.fake.home.writeFile("Library/Caches/com.example.tool/cache.db", "c");
    env.fake.home.writeFile("Library/Logs/Tool/tool.log", "l");
    return {env.home() + "/Applications/Tool.app", env.home() + "/Library/Caches/com.example.tool"};
}

void Keyboard::chooseTool(Qt::Key key)
{
    auto* apps = find<QListView>("appList");
    // Row 0 is a section header, so a count of 2 is the first that includes an application.
    ASSERT_TRUE(waitUntil([&] { return apps->model()->rowCount() > 1; }));
    ASSERT_TRUE(tabTo(apps));
    EXPECT_TRUE(FocusMark::shown(apps));
    EXPECT_EQ(apps->currentIndex().row(), 1) << "the first application, not the section's header";
    press(key);
    ASSERT_TRUE(waitUntil([&] { return env.model->uninstallPlan().has_value(); }));
}

// Finishes the scan started last, with a tree of one 4096-byte file. A scan must have been
// started, or there is no completion to take.
void Keyboard::endScan()
{
    CoreServices::ScanCompletion completion;
    {
        // The completion is copied under the lock and called after it is released: a service call
        // made from it would log through the same mutex, which is not recursive.
        std::lock_guard guard(env.fake.log->lock);
        completion = env.fake.log->scanCompletions.back();
    }
    completion(OrletCore::ScanResult{OrletTest::makeTree(env.home(), {{"a.bin", 4096}}), false, {}, {}, 0});
    ASSERT_TRUE(waitUntil([&] { return env.model->scanState() != AppModel::ScanState::scanning; }));
    settle();
}

void Keyboard::moveToTrash(const std::vector<std::string>& paths)
{
    std::vector<OrletCore::DeletionItem> items;
    for (const std::string& path : paths) items.push_back(onDiskItem(OrletCore::DeletionModule::largeOld, path));
    // An older report would satisfy the wait below at once. The new one is cleared at the end too,
    // so later steps start without a report.
    env.model->setLastReport(std::nullopt);
    env.model->requestTrash(items);
    env.model->confirmTrash();
    ASSERT_TRUE(waitUntil([&] { return env.model->lastReport().has_value(); }));
    env.model->setLastReport(std::nullopt);
}

// Expects ticked rows and the focus where Return asks for the move. The first Return opens the
// confirmation, the second accepts it.
void Keyboard::moveTheTicks()
{
    press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(waitForSheet<ConfirmTrashSheet>());
    // Emptied before the move is confirmed, so that a list loaded again after it comes back
    // without the moved rows.
    env.setLargeOld({});
    env.setTidy({}, {});
    press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(waitForSheet<ReportView>());
}

void Keyboard::closeSheet(Qt::Key key)
{
    press(key);
    ASSERT_TRUE(waitUntil([&] { return window->sheets().current() == nullptr; }));
    window->activateWindow(); // as the desktop does when a window's dialog closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
}

void Keyboard::emptyTheList(const char* list, Qt::Key key)
{
    ASSERT_NO_FATAL_FAILURE(moveTheTicks());
    // The list must be gone while the report is still open, so that closing the report has to give
    // the focus to something else.
    ASSERT_TRUE(waitUntil([&] { return !W::isShown(find(list)); })) << "the list empties";
    ASSERT_NO_FATAL_FAILURE(closeSheet(key));
}

// The state is still scanning here because the fake scan waits for endScan to complete it.
void Keyboard::scanFromTheKeyboard(Qt::Key key)
{
    press(key, Qt::ControlModifier);
    ASSERT_EQ(env.model->scanState(), AppModel::ScanState::scanning);
    settle();
}

QDialog* Keyboard::reportWithAnAlertBehindOpenTrash()
{
    largeOld(); // the files, as they are now
    // The assertions return without a value, which a function returning a pointer cannot do, so
    // they sit in a lambda. A failure leaves just the lambda, hence the null checks after it.
    [&] {
        ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
        ASSERT_NO_FATAL_FAILURE(open(Screen::large));
        window->rootView().sidebar()->setFocus(Qt::MouseFocusReason);
        ASSERT_NO_FATAL_FAILURE(reach(find("cleanupTable")));
        press(Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(moveTheTicks());
    }();
    QDialog* report = window->sheets().current();
    auto* openTrash = report != nullptr ? report->findChild<QPushButton*>("openTrash") : nullptr;
    if (openTrash == nullptr) {
        ADD_FAILURE() << "no report with its Open Trash";
        return nullptr;
    }
    // Showing and opening both report failure, while the alert is the live one, placed by way of
    // this fixture's window.
    const LiveDesktop::FileManager nothing{
        .showItem = [](const QUrl&, std::function<void(bool)> answered) { answered(false); },
        .open = [](const QUrl&) { return false; },
        .alert = LiveDesktop::FileManager::live([this] { return window.get(); }).alert,
    };
    // The report is the connection's context, so the connection ends with it.
    QObject::connect(openTrash, &QPushButton::clicked, report,
                     [nothing, trash = env.home() + "/.local/share/Trash/files"] { LiveDesktop::openTrash(nothing, trash); });
    return report;
}

void KeyboardMap::scan()
{
    // The root is kept because node() builds its full paths from it. The five files add up to
    // 900,000 bytes, 600,000 of them in Movies.
    root = scanFiles(env.fake, *env.model,
                     {{"Movies/holiday.mov", 400'000}, {"Movies/trip.mov", 200'000}, {"Documents/thesis.pdf", 150'000},
                      {"Documents/notes.txt", 60'000}, {"song.mp3", 90'000}});
}

void KeyboardMap::open()
{
    ASSERT_NO_FATAL_FAILURE(openMainWindow(window, *env.model, Screen::map, true));
    ASSERT_NE(view(), nullptr);
}

void KeyboardMap::reachTheCanvas()
{
    ASSERT_NO_FATAL_FAILURE(scan());
    ASSERT_NO_FATAL_FAILURE(open());
    // The empty name is the scanned root. Tabbing starts from the sidebar once the map has tiles,
    // so the canvas has something to make current.
    ASSERT_TRUE(laidOut(""));
    window->rootView().sidebar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(view()->canvas()));
}

MapView* KeyboardMap::view() const { return window->findChild<MapView*>(); }
MapController& KeyboardMap::map() const { return view()->controller(); }
std::int64_t KeyboardMap::node(const std::string& relative) const
{
    const OrletCore::FileTree& tree = *env.model->tree();
    // Compares full paths one by one: "Movies/trip.mov" is sought as the root, a slash and that
    // name. A miss records a failure and gives -1.
    for (std::int64_t i = 0; i < tree.count(); ++i)
        if (tree.walkedPath(i) == (relative.empty() ? root : root + "/" + relative)) return i;
    ADD_FAILURE() << "no node " << relative;
    return -1;
}

bool KeyboardMap::laidOut(const std::string& folder)
{
    const std::int64_t focus = node(folder);
    return waitUntil([&] {
        // The focus can change before its layout is ready, so the layout's key must name the same
        // folder, no job may be running and there must be tiles. Otherwise the former folder's
        // tiles could pass for the new ones.
        return map().focus() == focus && map().layoutKey() && map().layoutKey()->focus == focus &&
               !map().layoutJob().busy() && !map().tiles().empty();
    });
}

std::int64_t KeyboardMap::current() const
{
    // Null both when no tile is current and when the current tile has no node index; either gives
    // -1.
    const std::int64_t* index = map().current() ? map().current()->content.nodeIndex() : nullptr;
    return index != nullptr ? *index : -1;
}

QString KeyboardMap::readout() const { return W::byName<ElidedLabel>(*view(), "readoutTitle")->text(); }

} // namespace VeltraneOrletTest
