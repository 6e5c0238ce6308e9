// Pictures of the clean-up screens under build/snapshots/, light and dark, with long and odd file
// names, for a person to look at: nothing here judges pixels.

#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"

#include <QCheckBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
namespace W = VeltraneOrletTest::Widgets;

// Each test gives made-up rows to the finders behind env, builds a real screen over env.model,
// lets its events run and saves a picture whose name tells the screen, the state and, in the dark
// pass, the appearance. The checks along the way make sure that a picture shows the state its name
// promises; they do not judge how it looks.
class CleanupPictures : public ::testing::Test {
protected:
    // The screens show their lists once a scan has given the model a tree, so the scan ends before
    // the test body. A fatal failure in SetUp makes GoogleTest skip the body, so no picture is
    // taken of a half-made state.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(env.finishScan()); }
    // Puts the slash in itself, so the relative path starts without one: "Movies/a.mov" becomes
    // the home folder, a slash and "Movies/a.mov".
    std::string at(const std::string& relative) const { return env.home() + "/" + relative; }

    // Names a user may well have: very long ones, markup, an ampersand, a line break, a
    // right-to-left override and bytes that are not UTF-8.
    std::vector<std::string> oddNames() const
    {
        // The tests pick these by position: 0 is the long name, 1 the markup, 2 the line break, 3
        // the override and 4 the Latin-1 byte. Add new names at the end, or the rows with special
        // fields and the groups of copies change their meaning. The override makes "gpj.exe" read
        // as "exe.jpg" on screen. The byte 0xE9 followed by a full stop is not valid UTF-8, so the
        // last name cannot be decoded without loss.
        return {
            at("Movies/Holiday 2019 – the complete unedited footage from every camera we carried, day one to fourteen.mov"),
            at("Downloads/<b>bold<b> & friends.iso"),
            at("Downloads/two\nlines.zip"),
            at("Downloads/evil\u202Egpj.exe"),
            at(std::string("Downloads/latin1 caf\xe9.dmg")),
        };
    }

    void save(QWidget& screen, const std::string& name)
    {
        // An empty path means that no picture was written. The check does not end the test, so the
        // remaining pictures are still taken, and the message names the one that is absent.
        const std::string path = W::saveSnapshot(screen, name);
        EXPECT_FALSE(path.empty()) << name;
    }

    // GoogleTest builds a new fixture for each test, so no rows, ticks or held jobs pass from one
    // test to the next. The screens are locals of the test bodies and refer to this model, so they
    // are gone before it is.
    CleanupModel env;
};

TEST_F(CleanupPictures, LargeOld)
{
    std::vector<OrletCore::LargeOldQuery::Row> rows;
    const auto names = oddNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The sizes fall with the position and stay apart: 9.4 GB for the first name, 4.7 GB for
        // the second, down to 1.88 GB for the fifth. Adding 1 keeps the first division from being
        // by zero.
        auto row = largeOldRow(names[i], 9'400'000'000 / (i + 1));
        if (i == 0) row.openBy = {{1, "QuickTime Player"}, {2, "ffmpeg"}, {3, "mpv"}};
        if (i == 2) row.lastUsed.source = OrletCore::LastUsed::Source::lastModified;
        rows.push_back(row);
    }
    // The third argument is the reason why a row cannot be moved, and it blocks the row. Blocked
    // rows are listed when the box for system items is ticked, which is why the loop below ticks
    // it before the picture.
    rows.push_back(largeOldRow(at("Parallels/Windows 11.pvm"), 64'000'000'000,
                               "Managed by Parallels Desktop: remove it there, with its snapshots"));
    rows.push_back(largeOldRow("/Applications/Xcode.app", 12'000'000'000, "An app: move it with Uninstall"));
    // Changes the row pushed last, so it has to stay directly behind the push of the app.
    rows.back().kind = OrletCore::FileKind::application;
    // Showing the screen starts the query, so the rows have to be in place before the first view
    // is built.
    env.setLargeOld(rows);

    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        // Needs a name: an unnamed temporary would end at the semicolon. Declared before the
        // screen, it is there while the screen is built and is destroyed after it.
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        LargeOldView screen(*env.model);
        // The rows belong to the model, not to the screen, so the second pass can find those of
        // the first. The wait asks for at least one row because the tick below reads the row at
        // index 0.
        ASSERT_TRUE(waitUntil([&] { return !env.model->largeOldRunning() && !env.model->largeOldRows().empty(); }));
        screen.findChild<QCheckBox*>("showSystemItems")->setChecked(true);
        screen.listModel().setTicked(env.model->largeOldRows()[0].item.id, true);
        screen.resize(960, 520);
        screen.show();
        // Showing and resizing take effect through events, so these have to run before the picture
        // is taken; the same holds after each later change.
        settle(0.05);
        save(screen, "large-old-wide" + suffix);
        screen.resize(660, 520);
        settle(0.05);
        // Proves that 660 pixels is below the width at which the header changes its layout;
        // without this the "narrow" picture could show the wide one.
        EXPECT_FALSE(screen.isWide());
        save(screen, "large-old-narrow" + suffix);
    }
}

TEST_F(CleanupPictures, Tidy)
{
    // The third row has a reason and is blocked; the tick below goes to index 1, which is free. In
    // the last name the space behind \xff matters: it ends the escape, which would otherwise take
    // in the "f" of "folder" as one more hex digit.
    std::vector<OrletCore::EmptyFolderFinder::Row> folders{
        emptyFolderRow(at("Projects/old client work/exports/final/final-final"), 1),
        emptyFolderRow(at("Projects/scaffold"), 5),
        emptyFolderRow(at("Library/Containers/kept"), 2, "Inside an app's container: the app may need it"),
        emptyFolderRow(at(std::string("Downloads/odd\nname \xff folder")), 1),
    };
    // The third argument blocks a row, the fourth is a note that leaves it free. So rows 0 and 2
    // cannot be ticked, and the tick below goes to row 1, which has a note and no known target.
    std::vector<OrletCore::BrokenShortcutFinder::Row> shortcuts{
        shortcutRow(at("Desktop/Report alias"), "/Volumes/Backup/Reports/2021/Quarterly report with a long name.pdf",
                    "On a disk that is not connected: Backup"),
        shortcutRow(at("Desktop/old link"), std::nullopt, std::nullopt, "The original is in the Trash"),
        shortcutRow(at("Library/LaunchAgents/com.example.updater.plist"), "/opt/example/bin/updater",
                    "System Settings \u2192 General \u2192 Login Items: turn it off there, then remove the program's "
                    "agent from the list of items that open at login"),
        shortcutRow(at("Desktop/<i>markup<i> & more"), at("gone.txt")),
    };
    env.setTidy(folders, shortcuts);

    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        TidyView screen(*env.model);
        // One job fills both lists, so waiting for it and for the folders is enough for the
        // shortcuts too.
        ASSERT_TRUE(waitUntil([&] { return !env.model->tidyRunning() && !env.model->emptyFolderRows().empty(); }));
        screen.folderModel().setTicked(env.model->emptyFolderRows()[1].item.id, true);
        screen.resize(960, 420);
        screen.show();
        settle(0.05);
        save(screen, "tidy-empty-folders" + suffix);
        // The same screen goes on to the second picture: switching the list starts no new job, so
        // a short settle is enough.
        screen.setTab(TidyView::brokenShortcuts);
        screen.shortcutModel().setTicked(env.model->brokenShortcutRows()[1].item.id, true);
        settle(0.05);
        save(screen, "tidy-broken-shortcuts" + suffix);
    }
}

// What a Linux home gives: dangling symbolic links, each with its target as the link reads.
TEST_F(CleanupPictures, TidyBrokenLinks)
{
    // Given as the third argument, this reason blocks all four rows, so the picture shows a list
    // in which nothing can be ticked.
    const std::string removeIt = "Remove it in the file manager";
    env.setTidy({}, {
                        shortcutRow(at("Documents/current project"), "../Projects/2019 client/final cut", removeIt),
                        shortcutRow(at(".local/bin/tool"), "/opt/tool-1.2/bin/tool", removeIt),
                        shortcutRow(at("Desktop/notes"), at("Dropbox/Notes/2021/a very long folder name that is cut"),
                                    removeIt),
                        shortcutRow(at("Desktop/odd"), "<b>gone</b> & \"quoted\"\nsecond line", removeIt),
                    });
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        TidyView screen(*env.model);
        // Waits for the shortcuts, since the list of empty folders stays empty here and a wait for
        // its rows would run out.
        ASSERT_TRUE(waitUntil([&] { return !env.model->tidyRunning() && !env.model->brokenShortcutRows().empty(); }));
        // The screen opens on the empty folders, so the tab is switched before the first picture.
        screen.setTab(TidyView::brokenShortcuts);
        screen.resize(960, 420);
        screen.show();
        settle(0.05);
        save(screen, appearance == Theme::Appearance::dark ? "tidy-broken-links-dark" : "tidy-broken-links");
    }
}

TEST_F(CleanupPictures, Duplicates)
{
    const auto names = oddNames();
    auto shared = duplicateGroup(48'000'000, {names[0], at("Backup/Holiday 2019.mov")}, at("Backup/Holiday 2019.mov"));
    // The group is copied into the list below, so the mark has to be set before that.
    shared.files[0].mayShareBlocks = true;
    // With the group above, each of the five odd names appears once. The second group has three
    // copies and the others two, which decides what a single tick locks.
    env.setDuplicates({shared, duplicateGroup(5'000'000, {names[1], names[2], names[3]}),
                       duplicateGroup(1'200'000, {names[4], at("Documents/cafe.dmg")})});

    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        DuplicatesView screen(*env.model);
        screen.resize(960, 460);
        screen.show();
        // Showing this screen starts no search, unlike Large & Old and Tidy, so the groups have to
        // be loaded before anything can be ticked.
        env.loadDuplicates();
        // One copy ticked locks the other of its group.
        screen.listModel().setTicked(names[0], true);
        // This copy is in the group of three: two others stay unticked, so neither is the last one
        // left and neither is locked.
        screen.listModel().setTicked(names[1], true);
        settle(0.05);
        save(screen, "duplicates" + suffix);
    }

    // During a search: the bar, the count and Cancel.
    env.answers->holdDuplicates = true;
    *env.duplicateProgress = OrletCore::DuplicateProgress{1'200'000'000, 4'000'000'000, 12};
    DuplicatesView screen(*env.model);
    screen.resize(960, 300);
    screen.show();
    // Started after the hold and the progress are set, so the job stops midway with a report to
    // show: 1.2 of 4 billion bytes, which is 300 per mille, and 12 groups.
    env.model->findDuplicates();
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1)); // the searches above were not held
    // The report reaches the model some time after the job has begun, so it needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return env.model->duplicateProgress().has_value(); }));
    settle(0.05);
    save(screen, "duplicates-searching");
    // Lets the waiting job end after the picture and before the screen and the model are
    // destroyed.
    env.duplicatesJob->releaseAll();
}

// Every row ticked at once and every tick cleared, on a list longer than the screen: the rows in
// sight when the ticks switch, and those scrolled to afterwards.
TEST_F(CleanupPictures, EveryRowTickedAndNone)
{
    std::vector<OrletCore::LargeOldQuery::Row> rows;
    std::vector<OrletCore::DuplicateGroup> groups;
    Ticks::Ids rowIDs, copies;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Projects/render " + std::to_string(i) + ".mov";
        // Sizes fall from 9 GB in steps of 1 MB, so no two rows are equal. Every seventh row from
        // number 3 on is blocked: 3, 10, 17 and so on to 199, which makes 29 of the 200.
        rows.push_back(largeOldRow(at(name), 9'000'000'000 - static_cast<std::uint64_t>(i) * 1'000'000,
                                   i % 7 == 3 ? std::optional<std::string>("Managed by Parallels Desktop") : std::nullopt));
        // Blocked rows are left out, so the set holds what a user could tick by hand.
        if (rows.back().item.isSelectable()) rowIDs.insert(rows.back().item.id);
        if (i % 4 == 0) {
            groups.push_back(duplicateGroup(5'000'000, {at("Photos/" + std::to_string(i) + ".jpg"),
                                                        at("Photos/copy/" + std::to_string(i) + ".jpg"),
                                                        at("Backup/" + std::to_string(i) + ".jpg")}));
            // Ticks two of the three copies and leaves files[0], so every group keeps one. Copies
            // are ticked by path, the rows of Large & Old by the id of their item.
            copies.insert(groups.back().files[1].path);
            copies.insert(groups.back().files[2].path);
        }
    }
    env.setLargeOld(rows);
    env.setDuplicates(groups);

    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        {
            LargeOldView screen(*env.model);
            // Counts the rows of the screen's own list, which still leaves out the blocked ones at
            // this point.
            ASSERT_TRUE(waitUntil([&] { return screen.listModel().rowCount() > 0; }));
            screen.findChild<QCheckBox*>("showSystemItems")->setChecked(true);
            screen.resize(960, 420);
            screen.show();
            settle(0.05);
            screen.listModel().setTicks(rowIDs);
            settle(0.05);
            save(screen, "large-old-every-ticked" + suffix);
            QTreeView* table = screen.findChild<QTreeView*>();
            ASSERT_NE(table, nullptr);
            table->scrollToBottom();
            settle(0.05);
            save(screen, "large-old-every-ticked-scrolled" + suffix);
            // The table is still scrolled to its end, so the picture without ticks shows the last
            // rows, not the first.
            screen.listModel().clearTicks();
            settle(0.05);
            save(screen, "large-old-none-ticked" + suffix);
        }
        DuplicatesView screen(*env.model);
        screen.resize(960, 420);
        screen.show();
        env.loadDuplicates();
        screen.listModel().setTicks(copies);
        settle(0.05);
        save(screen, "duplicates-every-ticked" + suffix);
        screen.listModel().clearTicks();
        settle(0.05);
        save(screen, "duplicates-none-ticked" + suffix);
    }
}

// A search stopped before it found anything: the screen alone, and the window at its least size,
// light and dark.
TEST_F(CleanupPictures, DuplicatesStopped)
{
    env.setDuplicates({});
    env.answers->holdDuplicates = true;
    env.model->findDuplicates();
    // The search has to be under way before it is cancelled, or there would be nothing to stop.
    ASSERT_TRUE(env.duplicatesJob->waitForCalls(1));
    env.model->cancelDuplicates();
    // Cancelling does not end a held job; it has to be let go before the model can report that the
    // search is over. Calls are numbered from 0.
    env.duplicatesJob->release(0);
    ASSERT_TRUE(waitUntil([&] { return !env.model->duplicatesRunning(); }));
    ASSERT_TRUE(env.model->duplicatesStopped());
    // The window takes its screen from the model. That choice and the stopped state last for both
    // passes, so they are set once, ahead of the loop.
    env.model->setScreen(Screen::duplicates);

    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        const W::Appearance scheme(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        DuplicatesView screen(*env.model);
        screen.resize(960, 300);
        screen.show();
        settle(0.05);
        EXPECT_TRUE(W::isShown(W::byName(screen, "duplicatesStopped")));
        save(screen, "duplicates-stopped" + suffix);

        MainWindow window(*env.model);
        window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window.show();
        settle(0.1);
        // Contents that need more room than the least size would push the window wider or higher,
        // and the sizes would then differ.
        EXPECT_EQ(window.size(), QSize(MainWindow::minimumWidth, MainWindow::minimumHeight)) << "nothing widens it";
        save(window, "window-duplicates-stopped-" + std::to_string(MainWindow::minimumWidth) + suffix);
    }
}

} // namespace
} // namespace VeltraneOrlet
