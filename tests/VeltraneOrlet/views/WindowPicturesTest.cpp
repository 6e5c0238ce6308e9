// The main window on every screen, filled with long and odd names: at every width from its least
// to 1600 nothing lies behind a horizontal scroll bar, and pictures at its least and a large size,
// light and dark, under build/snapshots/ for a person to look at.

#include "VeltraneOrlet/views/lists/TableView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/UninstallView.hpp"
#include "VeltraneOrlet/views/shell/DetailHost.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/support/Text.hpp"

#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"
#include "tests/support/AppBundles.hpp"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;
using OrletCore::JournalEntry;

// Names a user may well have: very long ones, markup, an ampersand, a line break, a right-to-left
// override and bytes that are not UTF-8.
const std::vector<std::string> oddNames = {
    "Holiday 2019 \u2013 the complete unedited footage from every camera we carried, day one to fourteen.mov",
    "<b>bold<b> & friends.iso",
    "two\nlines.zip",
    "evil\u202Egpj.exe",
    "latin1 caf\xe9.dmg",
};

// Works both as the bundle's path and as the key for selecting the app, so open() can compare a
// finished plan's app.path with it. Keep slashes out of the last component: a properly closed tag
// would bring one and split the name into two path parts.
const std::string oddApp = "/Applications/A Very Long Application Name & <b>Bold<b> Tools for Everyone.app";
// The one path that planUninstall treats as a running application. The comparison is on the whole
// string, so the installed app entry has to use this constant as well.
const std::string runningApp = "/Applications/Mail.app";

// Builds one row of an uninstall plan, ticked from the start. A value in blocked is the text that
// says why the item can't go; leaving it empty makes an ordinary item. The root defaults to
// leftover, so the application bundle itself has to pass its own root.
OrletCore::DeletionItem planItem(const std::string& path, std::uint64_t bytes, std::optional<std::string> blocked = {},
                                 OrletCore::AllowedRoot root = OrletCore::AllowedRoot::leftover)
{
    OrletCore::DeletionItem made = item(OrletCore::DeletionModule::uninstall, path, std::move(blocked));
    made.detail = "Application Support";
    made.root = root;
    made.estimatedBytes = bytes;
    made.preselected = true;
    return made;
}

// A session that moved odd names, skipped one with its reason, and put one back.
void writeJournal(const std::string& journalPath, const std::string& home)
{
    std::vector<JournalEntry> entries;
    // A fixed time, shared by all the entries, keeps what the journal screen shows independent of
    // the day the test runs.
    const auto time = day(2026, 12, 19) + std::chrono::hours(5) + std::chrono::minutes(6);
    for (std::size_t i = 0; i < oddNames.size(); ++i) {
        JournalEntry entry;
        entry.id = "E" + std::to_string(i);
        entry.sessionID = "S1";
        entry.time = time;
        // The last odd name holds the byte E9 alone, which is not valid UTF-8, so the names go
        // through decodeLossy to become proper text before they are encoded as journal lines. The
        // path below needs the same treatment because it contains the name.
        entry.title = OrletCore::Text::decodeLossy(oddNames[i]);
        entry.originalPath = OrletCore::Text::decodeLossy(home + "/Downloads/" + oddNames[i]);
        // Dividing by i + 1 gives each entry its own size: 1.2 GB, 600 MB, 400 MB, 300 MB and 240
        // MB.
        entry.bytes = 1'200'000'000 / (i + 1);
        entry.trashPath = home + "/.local/share/Trash/files/" + std::to_string(i);
        if (i == 1) {
            entry.result = JournalEntry::Result::skipped;
            entry.reason = "In use by QuickTime Player, ffmpeg and a program with a very long name of its own";
        }
        entries.push_back(entry);
    }
    // Putting back is a further entry, not a change to the old one. The copy keeps the session,
    // title, path and size of E2, takes its own id, and points to E2 through refersTo. It is a
    // copy and not a reference because push_back may move the vector's elements.
    JournalEntry restored = entries[2];
    restored.id = "R2";
    restored.result = JournalEntry::Result::restored;
    restored.refersTo = entries[2].id;
    entries.push_back(restored);
    std::string lines;
    for (const JournalEntry& entry : entries) lines += OrletCore::JournalStore::encodeLine(entry).value() + "\n";
    std::filesystem::create_directories(std::filesystem::path(journalPath).parent_path());
    // O_TRUNC drops whatever the file held, so the journal consists of exactly these six lines.
    // Mode 0600 leaves it readable and writable by its owner only.
    const int file = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    // A short write counts as a failure too, since a journal cut off in the middle of a line would
    // show something other than the entries above.
    ASSERT_EQ(::write(file, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(file);
}

// Two applications with long and odd names and leftovers, one of them running.
void fakeApplications(AppEnvironment& environment)
{
    // Replaces the lookup of installed applications with a fixed list, so the result does not
    // depend on the machine. Besides the long-named and the running app it has one that needs an
    // administrator, with no bundle identifier, and one marked as part of the system.
    environment.core.installedApps = [](const std::vector<std::string>&) {
        return std::vector<OrletCore::InstalledApp>{
            OrletTest::installedApp(oddApp, "A Very Long Application Name & <b>Bold<b> Tools for Everyone",
                                    "com.example.a-very-long-bundle-identifier-of-its-own"),
            OrletTest::installedApp(runningApp, "Mail", "com.example.mail"),
            OrletTest::installedApp("/Applications/Admin Tool.app", "Admin Tool", std::nullopt,
                                    OrletCore::InstalledApp::Status::needsAdmin),
            OrletTest::installedApp("/Applications/Safari.app", "Safari", "com.example.safari",
                                    OrletCore::InstalledApp::Status::system),
        };
    };
    // home is captured by value, so the stored function does not depend on the environment
    // reference, which is only valid during this call.
    environment.core.planUninstall = [home = environment.home](const OrletCore::InstalledApp& app,
                                                               const std::vector<OrletCore::InstalledApp>&,
                                                               const OrletCore::LeftoverMatcher&,
                                                               const OrletCore::SafetyPolicy&) {
        OrletCore::UninstallPlan plan;
        plan.app = app;
        plan.app.version = "12.4.1 (build 20261219.1)";
        const bool running = app.path == runningApp;
        // For the running app the bundle carries a blocking reason, and the process list below is
        // filled to match; for other apps both stay empty. The two leftovers are never blocked, so
        // the running app's plan mixes blocked and free items.
        plan.items = {planItem(app.path, 412'000'000, running ? std::optional<std::string>("Quit Mail first") : std::nullopt,
                               OrletCore::AllowedRoot::applicationBundle),
                      planItem(home + "/Library/Application Support/" + app.name +
                                   "/a folder with a name long enough to be cut in the middle",
                               88'000'000),
                      planItem(home + "/Library/Caches/two\nlines & <i>markup<i>", 4'000)};
        if (running) plan.runningProcesses = {{4242, "Mail"}};
        plan.systemLeftovers = {
            {"/Library/Application Support/" + app.name + "/shared helper data", "/Library/Application Support", true, false}};
        return plan;
    };
}

// Fills one model with data for all the screens, so a test only has to make a window and call
// open() for each screen. GoogleTest builds a new fixture for each test, so no test sees ticks or
// selections left by another.
class WindowPictures : public ::testing::Test {
protected:
    WindowPictures()
        : env([](AppEnvironment& environment) {
              fakeApplications(environment);
              writeJournal(environment.journalPath, environment.home);
          })
    {
        // A scan of the home folder whose biggest items have the odd names.
        std::vector<OrletTest::TreeEntry> entries;
        // The sizes fall with the index: 9.4 GB, 4.7 GB, about 3.1 GB, 2.35 GB and 1.88 GB. The
        // large and old rows further down use the same formula, so both screens agree on these
        // files.
        for (std::size_t i = 0; i < oddNames.size(); ++i)
            entries.push_back({"Downloads/" + oddNames[i], 9'400'000'000 / (i + 1)});
        entries.push_back({"Movies/" + oddNames[0], 24'000'000'000});
        entries.push_back({"Projects/site/index.html", 300'000'000});
        // Forty small files in one folder, 1.6 GB together, set many equal sizes beside the few
        // huge ones.
        for (int i = 0; i < 40; ++i) entries.push_back({"Music/track " + std::to_string(i) + ".m4a", 40'000'000});
        // The ASSERT macros contain a return and do not compile in a constructor. This form
        // records a fatal failure inside the call as an ordinary one and carries on.
        EXPECT_NO_FATAL_FAILURE(env.finishScan(entries));

        std::vector<OrletCore::LargeOldQuery::Row> largeOld;
        for (std::size_t i = 0; i < oddNames.size(); ++i) {
            auto row = largeOldRow(at("Downloads/" + oddNames[i]), 9'400'000'000 / (i + 1));
            // Index 3 is the only virtual machine among the odd names. With the conditions below,
            // rows 0, 2 and 3 each differ from the plain disk image in one respect.
            row.kind = i == 3 ? OrletCore::FileKind::virtualMachine : OrletCore::FileKind::diskImage;
            if (i == 0) row.openBy = {{1, "QuickTime Player"}, {2, "ffmpeg"}, {3, "mpv"}};
            if (i == 2) row.lastUsed.source = OrletCore::LastUsed::Source::lastModified;
            largeOld.push_back(row);
        }
        largeOld.push_back(largeOldRow(at("Parallels/Windows 11 with every update since the first one.pvm"),
                                       64'000'000'000,
                                       "Managed by Parallels Desktop: remove it there, with its snapshots and disks"));
        // Enough rows for a vertical scroll bar, which narrows the list's view.
        for (int i = 0; i < 30; ++i)
            largeOld.push_back(largeOldRow(at("Videos/clip " + std::to_string(i) + ".mp4"), 900'000'000 - i * 1'000'000));
        // Hands over 36 rows: five odd names, one with a long explanatory text, and thirty clips
        // whose sizes step down from 900 MB to 871 MB.
        env.setLargeOld(largeOld);

        // The shortcuts cover three cases: an original's path with a text, a text without a path,
        // and a path alone. In the last folder name the space after the hex escape matters,
        // because a hex digit in its place would be read as part of the escape.
        env.setTidy({emptyFolderRow(at("Projects/old client work/exports/final/final-final/really final"), 1),
                     emptyFolderRow(at("Projects/<b>scaffold<b> & more"), 5),
                     emptyFolderRow(at("Library/Containers/kept"), 2, "Inside an app's container: the app may need it"),
                     emptyFolderRow(at("Downloads/odd\nname \xff folder"), 1)},
                    {shortcutRow(at("Desktop/Report alias with a long name of its own"),
                                 "/Volumes/Backup/Reports/2021/Quarterly report with a long name.pdf",
                                 "On a disk that is not connected: Backup"),
                     shortcutRow(at("Desktop/evil\u202Egpj.exe"), std::nullopt, std::nullopt,
                                 "The original is in the Trash"),
                     shortcutRow(at("Desktop/<i>markup<i> & more"), at("gone.txt"))});

        // Both copies share the longest name and differ only in their folder, so the folder is
        // what tells them apart on screen.
        auto kept = duplicateGroup(48'000'000, {at("Downloads/" + oddNames[0]), at("Backup/" + oddNames[0])},
                                   at("Backup/" + oddNames[0]));
        kept.files[0].mayShareBlocks = true;
        // The groups hold two, three and two files, and between them use each odd name. The last
        // one pairs the name that is not UTF-8 with a plain ASCII one.
        env.setDuplicates({kept,
                           duplicateGroup(5'000'000, {at("Downloads/" + oddNames[1]), at("Downloads/" + oddNames[2]),
                                                      at("Downloads/" + oddNames[3])}),
                           duplicateGroup(1'200'000, {at("Downloads/" + oddNames[4]), at("Documents/cafe.dmg")})});
        EXPECT_NO_FATAL_FAILURE(env.loadDuplicates());
    }

    // Joins plain bytes without converting them, so names that are not UTF-8 come through
    // unchanged. Pass the path without a leading slash.
    std::string at(const std::string& relative) const { return env.home() + "/" + relative; }

    // Shows a screen in the window, filled as a user would find it.
    void open(MainWindow& window, Screen screen, int tab)
    {
        // The wait gives the window time to switch its detail view before current() is read. Read
        // too early, it could still be the former screen, and the wrong branch below would run.
        // Screens that match no branch need no further filling.
        env.model->setScreen(screen);
        settle(0.02);
        QWidget* shown = window.rootView().detail()->current();
        if (auto* large = qobject_cast<LargeOldView*>(shown)) {
            // Not running is also true before loading has begun, so the rows must be there as
            // well; the code below reads the first one. A failed ASSERT leaves only this function,
            // which is why callers wrap open() in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(waitUntil([&] { return !env.model->largeOldRunning() && !env.model->largeOldRows().empty(); }));
            W::byName<QCheckBox>(*large, "showSystemItems")->setChecked(true);
            large->listModel().setTicked(env.model->largeOldRows()[0].item.id, true);
        } else if (auto* tidy = qobject_cast<TidyView*>(shown)) {
            ASSERT_TRUE(waitUntil([&] { return !env.model->tidyRunning() && !env.model->emptyFolderRows().empty(); }));
            tidy->setTab(tab);
        } else if (auto* uninstall = qobject_cast<UninstallView*>(shown)) {
            ASSERT_TRUE(waitUntil([&] { return !env.model->apps().empty(); }));
            // On this screen tab is not a tab but picks the application: 0 for the long-named one,
            // anything else for the running one.
            const std::string& chosen = tab == 0 ? oddApp : runningApp;
            uninstall->setSelection(chosen);
            ASSERT_TRUE(waitUntil([&] {
                // Having a plan is not enough. When the running app is opened right after the
                // long-named one, the earlier plan may still be in the model, so its path must
                // match the new choice and loading must be over.
                return env.model->uninstallPlan() && env.model->uninstallPlan()->app.path == chosen &&
                       !env.model->uninstallLoading();
            }));
        }
        settle(0.1);
    }

    // What lies behind a horizontal scroll bar: a shown bar, or a table whose columns are wider
    // than its view.
    static QStringList sideways(const QWidget& root)
    {
        QStringList found;
        // findChildren searches the whole tree below root, including pages that are not on show,
        // hence the isShown test. The object name in the text tells which area failed.
        for (const QAbstractScrollArea* area : root.findChildren<QAbstractScrollArea*>())
            if (W::isShown(area) && area->horizontalScrollBar()->isVisible()) found << area->objectName() + " scrolls";
        // A table can cut off columns without showing a bar, so the widths are compared directly.
        // The viewport leaves out the vertical scroll bar: columns 620 wide in a viewport of 600
        // are reported even if the whole table is 615 wide.
        for (const TableView* table : root.findChildren<TableView*>())
            if (W::isShown(table) && table->header()->length() > table->viewport()->width())
                found << QStringLiteral("columns %1 wide in %2").arg(table->header()->length()).arg(table->viewport()->width());
        return found;
    }

    // Owns the model that the windows refer to. The windows are locals of the test bodies, so they
    // are gone before the fixture destroys this.
    CleanupModel env;
};

// One stop on the tour through the window. What tab means depends on the screen, as open() reads
// it, and name goes into failure messages and picture names.
struct Shown {
    Screen screen;
    int tab;
    const char* name;
};
// A screen may appear more than once with different tab values, but each name must be unique, or
// one picture would replace another. Both tests walk this list, so a new entry is covered by both.
const Shown everyScreen[] = {
    {Screen::overview, 0, "overview"},
    {Screen::map, 0, "map"},
    {Screen::large, 0, "large-old"},
    {Screen::duplicates, 0, "duplicates"},
    {Screen::uninstall, 0, "uninstall"},
    {Screen::uninstall, 1, "uninstall-running"},
    {Screen::tidy, TidyView::emptyFolders, "tidy-empty-folders"},
    {Screen::tidy, TidyView::brokenShortcuts, "tidy-broken-shortcuts"},
    {Screen::journal, 0, "journal"},
};

// The widths are a check; the pictures below are for a person to look at.
class WindowWidths : public WindowPictures {};

// Has a fixture name of its own, so a test filter can run this check without making the pictures.
TEST_F(WindowWidths, NothingLiesBehindAHorizontalScrollBarAtAnyWidth)
{
    MainWindow window(*env.model);
    window.show();
    for (const Shown& shown : everyScreen) {
        ASSERT_NO_FATAL_FAILURE(open(window, shown.screen, shown.tab));
        // Goes up in steps of 20 at the least height, where lists are most likely to need a
        // vertical scroll bar and so have the least room for columns. EXPECT lets the loop go on,
        // so one run names each failing screen and width.
        for (int width = MainWindow::minimumWidth; width <= 1600; width += 20) {
            window.resize(width, MainWindow::minimumHeight);
            settle(0.02);
            EXPECT_EQ(sideways(window), QStringList()) << shown.name << " at " << width;
        }
        // Brings the window back to its least size, so the next screen is opened and filled there
        // and not at the width where the last loop ended.
        window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    }
}

TEST_F(WindowPictures, EveryScreenAtTheLeastAndALargeSizeLightAndDark)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        // Declared before the window and kept as a named object, so it exists while the window is
        // built and is destroyed only after it, at the end of each pass.
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "-light";
        MainWindow window(*env.model);
        window.show();
        for (const Shown& shown : everyScreen) {
            ASSERT_NO_FATAL_FAILURE(open(window, shown.screen, shown.tab));
            // Nine entries at two sizes in two appearances make 36 pictures.
            for (const QSize size : {QSize(MainWindow::minimumWidth, MainWindow::minimumHeight), QSize(1600, 1000)}) {
                window.resize(size);
                settle(0.1);
                // Gives names such as window-map-1600-dark. Only the width is included, so sizes
                // added to the list must differ in width.
                const std::string name = std::string("window-") + shown.name + "-" + std::to_string(size.width()) + suffix;
                EXPECT_NE(W::saveSnapshot(window, name), "") << name;
            }
        }
    }
}

} // namespace
} // namespace VeltraneOrlet
