#pragma once

// What the keyboard journeys share: the main window over the clean-up model, the keys sent as the
// keyboard sends them, the rows of each screen on disk, and the main window over a real scan of a
// folder, showing the map.

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Screen.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/map/MapController.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"

#include <QAbstractItemView>
#include <QDialog>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {
class MapView;
} // namespace VeltraneOrlet

namespace VeltraneOrletTest {

// Sends a key to the widget that holds the focus, as the keyboard does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses Tab until `target` has the focus, at most once round the window.
bool tabTo(const QWidget* target);

// Whether `widget` draws its focus ring now, as the style is told: it holds the focus, and its
// window shows focus for the keyboard.
bool ringShown(const QWidget* widget);

// A widget in a failure: its class, its object name and a button's text.
std::string nameOf(const QWidget* widget);

// Opens the main window over `model` into `window`, at the least size when `leastSize`, active,
// showing `screen`.
void openMainWindow(std::unique_ptr<VeltraneOrlet::MainWindow>& window, VeltraneOrlet::AppModel& model,
                    VeltraneOrlet::Screen screen, bool leastSize);

// A file of the temporary home as a clean-up item of `module`, stamped as it is now.
OrletCore::DeletionItem onDiskItem(OrletCore::DeletionModule module, const std::string& path);

// The main window over the clean-up model, active, showing a screen. The model plans the uninstall
// of an application whose bundle is blocked, with the leftovers on disk.
class Keyboard : public ::testing::Test {
public:
    Keyboard();
    ~Keyboard() override;

    void open(VeltraneOrlet::Screen screen);
    // The same in a window of the least size, as the pictures show it.
    void openAtTheLeastSize(VeltraneOrlet::Screen screen);

    template <typename T = VeltraneOrlet::RowView>
    T* find(const char* name) const
    {
        return Widgets::byName<T>(*window, QString::fromLatin1(name));
    }
    // Tabs from the sidebar to the list once it shows rows.
    void reach(QAbstractItemView* view);

    // Rows of the screens, on disk; each answers their paths in the list's order.
    std::vector<std::string> largeOld(std::optional<std::string> blockedReason = std::nullopt);
    std::vector<std::string> duplicates();
    std::vector<std::string> emptyFolders();
    std::vector<std::string> brokenShortcuts();
    // The Tidy screen's other list, by its segment: Tab reaches the chosen segment, the arrow the other.
    void chooseBrokenShortcuts();
    std::vector<std::string> uninstall();
    // Tabs to the list of applications; the key chooses the first, whose plan then shows.
    void chooseTool(Qt::Key key = Qt::Key_Space);
    // Ends the scan that runs, with a tree of the home folder.
    void endScan();
    // Moves the files to the Trash in one session of the model, and closes its report.
    void moveToTrash(const std::vector<std::string>& paths);

    // Waits until a sheet of kind `Sheet` stands over the window, active.
    template <typename Sheet>
    void waitForSheet()
    {
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<Sheet*>(window->sheets().current()) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->sheets().current()));
    }
    // Return on the list opens the confirmation of its ticks, Return moves them; the finders then
    // find nothing more.
    void moveTheTicks();
    // A key closes the sheet, and the window is active again.
    void closeSheet(Qt::Key key);
    // The ticks of the list moved, which empties it, and its report closed by `key`.
    void emptyTheList(const char* list, Qt::Key key);
    void scanFromTheKeyboard(Qt::Key key);
    // The first row of Large & Old, ticked from the keyboard and moved: the report, open over the
    // window, its "Open Trash" reaching the live desktop's alert, as nothing on this desktop opens
    // the Trash.
    QDialog* reportWithAnAlertBehindOpenTrash();

    CleanupModel env;
    std::unique_ptr<VeltraneOrlet::MainWindow> window;
};

// The main window over a real scan of a folder of the temporary home, showing the map.
struct KeyboardMap {
    // Scans the folder: "Movies" the largest entry, "Documents" the next, then a file.
    void scan();
    void open();
    // Scans, shows the map once it is laid out and Tabs from the sidebar to the canvas.
    void reachTheCanvas();
    VeltraneOrlet::MapView* view() const;
    VeltraneOrlet::MapController& map() const;
    std::int64_t node(const std::string& relative) const;
    // Waits for the tiles of `folder`, laid out.
    bool laidOut(const std::string& folder);
    // The node of the current tile; -1 for none or a tile of no node.
    std::int64_t current() const;
    QString readout() const;

    CleanupModel env{[](VeltraneOrlet::AppEnvironment& environment) {
        environment.core.scan = VeltraneOrlet::CoreServices::live().scan;
    }};
    std::unique_ptr<VeltraneOrlet::MainWindow> window;
    std::string root;
};

} // namespace VeltraneOrletTest
