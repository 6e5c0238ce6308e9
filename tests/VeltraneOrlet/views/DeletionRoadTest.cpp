// The road from a file in the map to the Trash and back, through the main window's sheets, in a
// temporary home with the real freedesktop Trash.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/TrashFolder.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/MapFixture.hpp"
#include "tests/support/NextSecond.hpp"
#include "tests/support/RunProgram.hpp"

#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {
namespace fs = std::filesystem;
using namespace VeltraneOrlet;
using ::testing::HasSubstr;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::waitUntil;
namespace Widgets = VeltraneOrletTest::Widgets;

// Contains no slash, so it is one valid file name on Linux, while its tags and entity would change
// on screen if it were taken for markup.
constexpr const char* oddName = "<b>Tom & Jerry<br>&amp; co.mov";

// Each step runs asynchronously and is awaited before the next one reads its result. Fatal
// assertions guard the pointers and optionals that later lines dereference.
TEST(DeletionRoad, AFileGoesToTheTrashThroughBothSheetsAndComesBack)
{
    FakeEnvironment fake;
    const std::string file = fake.home.writeFile(std::string("Fixture/") + oddName, std::string(20'000, 'm'));
    // With a second file in the folder, the wanted tile has to be identified by its node rather
    // than taken as the sole one.
    fake.home.writeFile("Fixture/stays.txt", std::string(3000, 's'));
    AppEnvironment environment = fake.make();
    // Scan, trash and restore are swapped for the live services, so real files move; the rest of
    // the environment stays as the fake made it. This has to happen before the environment is
    // moved into the model.
    environment.core.scan = CoreServices::live().scan;
    environment.core.trash = std::make_shared<OrletCore::LiveTrash>();
    environment.core.restore = std::make_shared<OrletCore::LiveRestore>();
    AppModel model(std::move(environment));
    MainWindow window(model);
    window.show();

    model.startScan(fake.home / "Fixture");
    ASSERT_TRUE(waitUntil([&] { return model.scanState() == AppModel::ScanState::done; }));

    // Right-click the file's tile in the map and choose "Move to Trash…".
    const auto index = model.tree()->indexOfPath(file, OrletCore::PathCanonicalizer::shared());
    ASSERT_TRUE(index);
    model.setScreen(Screen::map);
    MapView* map = window.findChild<MapView*>();
    ASSERT_NE(map, nullptr);
    // Searches the controller's current tiles on each call, so it can be polled while the layout
    // is still being made. Tiles without a node index are passed over, and the match is returned
    // as a copy.
    const auto tileOf = [&]() -> std::optional<OrletCore::TreemapTile> {
        for (const OrletCore::TreemapTile& tile : map->controller().tiles())
            if (const std::int64_t* node = tile.content.nodeIndex(); node && *node == *index) return tile;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return tileOf().has_value(); }));
    QMenu* menu = map->canvas()->openContextMenu(VeltraneOrletTest::spot(*tileOf()).toPoint());
    ASSERT_NE(menu, nullptr);
    QAction* move = nullptr;
    // Matches the label exactly, including the single ellipsis character U+2026; three dots would
    // not be found and move would stay null.
    for (QAction* action : menu->actions())
        if (action->text() == QString::fromUtf8("Move to Trash\u2026")) move = action;
    ASSERT_NE(move, nullptr);
    move->trigger();
    menu->close();

    // The confirmation shows the name as it is.
    ASSERT_TRUE(waitUntil([&] { return window.sheets().current() != nullptr; }));
    // The wait ends at whichever sheet comes up; the cast then makes sure it is the confirmation.
    auto* confirm = qobject_cast<ConfirmTrashSheet*>(window.sheets().current());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->listView()->model()->index(0, 0).data(ConfirmItemsModel::titleRole).toString(),
              QString::fromUtf8(oddName));
    EXPECT_NE(Widgets::saveSnapshot(window, "road-confirm"), "");
    OrletTest::waitForTheNextSecond(); // it comes back at the end
    Widgets::click(confirm->moveButton());

    // The report says it moved; the Trash lists it.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReportView*>(window.sheets().current()) != nullptr; }));
    auto* report = qobject_cast<ReportView*>(window.sheets().current());
    // If the file was skipped instead, the failure message prints the skipped entries with it.
    ASSERT_EQ(report->report().moved.size(), 1u) << ::testing::PrintToString(report->report().skipped);
    const QAbstractItemModel& entries = *report->listView()->model();
    EXPECT_EQ(entries.index(0, 0).data().toString(), "Moved to Trash");
    // The inner index is the first section, the outer one its first entry.
    EXPECT_EQ(entries.index(0, 0, entries.index(0, 0)).data().toString(), QString::fromUtf8(oddName));
    EXPECT_NE(Widgets::saveSnapshot(window, "road-report"), "");
    EXPECT_FALSE(fs::exists(file));
    const OrletTest::ProgramRun listed = OrletTest::runProgram({"trash-list"});
    // A status of -1 ends the test here as skipped, after the move itself has been checked but
    // before anything is put back.
    if (listed.status == -1) GTEST_SKIP() << "trash-list (Debian package trash-cli) is not available";
    // The leading space and the closing newline pin the match to a whole path at the end of a
    // line, so a longer path that merely contains this one does not count.
    EXPECT_THAT(listed.out, HasSubstr(" " + file + "\n"));

    // Put back the session: the file is back, the banner says so, the Trash is empty again.
    Widgets::click(Widgets::button(*report, "Put Back All from This Session"));
    ASSERT_TRUE(waitUntil([&] { return window.sheets().current() == nullptr; }));
    EXPECT_FALSE(model.lastReport().has_value());
    // Comparing all 20'000 bytes shows that the content came back, not just the name.
    EXPECT_EQ(OrletTest::readFile(file), std::string(20'000, 'm'));
    EXPECT_EQ(window.rootView().banner()->text(), "Put back 1 item");
    // Here the bare path is enough: no line may mention it in any form.
    EXPECT_THAT(OrletTest::runProgram({"trash-list"}).out, ::testing::Not(HasSubstr(file)));
}

} // namespace
