// The main window's shell: sidebar, detail, toolbar, sheets, banners and the onboarding sheet.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"
#include "VeltraneOrlet/views/shell/DetailHost.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/OnboardingView.hpp"
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/AppModelTestAccess.hpp"
#include "tests/VeltraneOrlet/support/widgets/ShownWindow.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
using namespace VeltraneOrlet;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::settle;
using VeltraneOrletTest::waitUntil;
namespace W = VeltraneOrletTest::Widgets;

// The main window with the shell's parts at hand.
struct Shell : VeltraneOrletTest::ShownWindow {
    // The banner's and the onboarding's waits as given; the rest as the fake environment has them.
    explicit Shell(std::optional<bool> access = true, LaunchOptions options = {}, double putBackWait = 4,
                   double onboardingPoll = 1)
        : ShownWindow(access, std::move(options), [&](AppEnvironment& environment) {
              environment.timing.putBackMessage = putBackWait;
              // Both waits are in seconds. Tests shorten them to stay quick: the onboarding test
              // passes 0.05 here to see several probes in a fraction of a second, and the banner
              // test passes 0.6 for the message.
              environment.timing.onboardingPoll = onboardingPoll;
          })
    {
    }

    RootView& root() const { return window->rootView(); }
    QListWidget& sidebar() const { return *root().sidebar(); }
    QWidget* screen() const { return root().detail()->current(); }
    ScanToolbar& toolbar() const { return window->scanToolbar(); }
    SheetHost& sheets() const { return window->sheets(); }
    ProgressBanner& banner() const { return *root().banner(); }
    // Counts the scans started so far, finished or not. The count is read under the log's lock.
    // Tests assert it before they index scannedRoots, so a scan that never started fails there
    // instead of reading past the end.
    std::size_t scans() const
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scannedRoots.size();
    }
    std::size_t probes() const
    {
        std::size_t count = 0;
        // rfind() with position 0 can match only at the start, so this is a prefix test. Its
        // result adds 1 or 0 to the count, whatever argument follows the name in the logged call.
        for (const std::string& call : fake.log->snapshot()) count += call.rfind("fullDiskAccess ", 0) == 0;
        return count;
    }
    // Ends the scan with index n, counted from 0 in the order of starting, by calling its stored
    // completion with a tree of one 4096-byte file under the root that was asked for. Scan n must
    // have started already. The function returns void because ASSERT_TRUE needs that.
    void finishScan(std::size_t n, bool cancelled)
    {
        fake.log->scanCompletions[n]({OrletTest::makeTree(fake.log->scannedRoots[n], {{"a", 4096}}), cancelled, {},
                                      std::nullopt, 0});
        // The model may take up the result later than the call above, so this waits until it has
        // left the scanning state. Callers can then check buttons or start the next scan.
        ASSERT_TRUE(waitUntil([&] { return model->scanState() != AppModel::ScanState::scanning; }));
    }
};

// A request with nothing in it but its id, which is enough for the sheet tests: they tell one
// request from another by the id.
AppModel::ConfirmRequest request(const std::string& id) { return {id, {}}; }

OrletCore::DeletionReport report(const std::string& sessionID)
{
    OrletCore::DeletionReport made;
    made.sessionID = sessionID;
    return made;
}

TEST(Sidebar, TheSevenScreensBoundBothWays)
{
    Shell shell;
    QStringList titles;
    for (int row = 0; row < shell.sidebar().count(); ++row) titles << shell.sidebar().item(row)->text();
    EXPECT_EQ(titles, (QStringList{"Overview", "Map", "Large & Old", "Duplicates", "Uninstall", "Tidy", "Journal"}));
    EXPECT_EQ(shell.sidebar().currentRow(), 0);
    EXPECT_EQ(shell.screen()->objectName(), "overview");
    EXPECT_GE(shell.sidebar().width(), RootView::sidebarMinimumWidth);
    EXPECT_EQ(shell.sidebar().minimumWidth(), RootView::sidebarMinimumWidth);

    // A click selects the screen in the model; a change in the model moves the selection.
    QTest::mouseClick(shell.sidebar().viewport(), Qt::LeftButton, {},
                      shell.sidebar().visualItemRect(shell.sidebar().item(3)).center());
    EXPECT_EQ(shell.model->screen(), Screen::duplicates);
    EXPECT_EQ(shell.screen()->objectName(), "duplicates");
    shell.model->setScreen(Screen::journal);
    EXPECT_EQ(shell.sidebar().currentRow(), 6);
    EXPECT_EQ(shell.screen()->objectName(), "journal");
}

TEST(Sidebar, LaunchScreenShowsFromTheFirstFrame)
{
    LaunchOptions options;
    options.openScreen = Screen::map;
    Shell shell(true, options);
    // No setScreen() call and no settling in between: the launch option alone must have selected
    // row 1 by the time the window is up.
    EXPECT_EQ(shell.sidebar().currentRow(), 1);
    EXPECT_EQ(shell.screen()->objectName(), "map");
}

TEST(DetailHost, EveryChangeOfScreenMakesTheScreenAnew)
{
    Shell shell;
    shell.model->setScreen(Screen::duplicates);
    // A QPointer turns null when its widget is destroyed, so the test can hold on to the old
    // screen and later see that it is gone.
    QPointer<QWidget> first = shell.screen();
    // A dynamic property stands for anything the user changed in the screen. A new widget does not
    // have it, while a screen kept and shown again would.
    first->setProperty("ticked", 3); // view state of the screen
    shell.model->setScreen(Screen::overview);
    shell.model->setScreen(Screen::duplicates);
    QPointer<QWidget> second = shell.screen();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.data(), first.data());
    EXPECT_FALSE(second->property("ticked").isValid()) << "returning starts from the initial state";
    // Runs the event loop, which a deletion put off with deleteLater() needs. Only after this must
    // the old screen be gone, leaving one "duplicates" child.
    settle(0.02);
    EXPECT_TRUE(first.isNull()) << "the screen left is gone";
    EXPECT_EQ(shell.root().detail()->findChildren<QWidget*>("duplicates", Qt::FindDirectChildrenOnly).size(), 1);

    shell.model->setScreen(Screen::duplicates); // the same screen again: nothing happens
    EXPECT_EQ(shell.screen(), second.data());
}

// Coming back to the window reads the volume again, off the main thread, wherever the window is.
TEST(MainWindow, BecomingActiveReadsTheVolumeAgain)
{
    // Atomic because the reading happens off the main thread while the test changes the value, and
    // shared so that the callback and the test see the same number.
    auto free = std::make_shared<std::atomic<std::uint64_t>>(400'000);
    VeltraneOrletTest::ShownWindow shown(true, {}, [free](AppEnvironment& environment) {
        environment.timing.volumeReread = 0;
        environment.core.readVolume = [free](const std::string&) {
            // Free and used always add up to the total of 1'000'000: used is 600'000 at first and
            // 750'000 once the free space drops to 250'000.
            return std::optional<OrletCore::VolumeInfo>({1'000'000, *free, 1'000'000 - *free, *free});
        };
    });
    shown.model->setScreen(Screen::map);
    // Another window has to take the focus first. Activating a window that is already active would
    // bring no change of activation for the main window to react to.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    settle(0.1); // the readings of the window's first showing are back
    *free = 250'000;
    shown.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.window.get()));
    ASSERT_TRUE(waitUntil([&] { return shown.model->volume()->free == 250'000; }));
}

TEST(ScanToolbar, MenuCancelAndAccess)
{
    Shell shell;
    QToolButton* scan = shell.toolbar().scanButton();
    QToolButton* cancel = shell.toolbar().cancelButton();
    EXPECT_TRUE(W::isShown(scan));
    EXPECT_FALSE(W::isShown(cancel));
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_EQ(scan->text(), "Scan");
    EXPECT_EQ(scan->popupMode(), QToolButton::MenuButtonPopup);
    QStringList items;
    for (QAction* item : scan->menu()->actions()) items << item->text();
    EXPECT_EQ(items, (QStringList{"Scan &Whole Disk", "Scan a &Folder\u2026"})) << "with their letters in the open menu";

    // The menu's body scans again what was last asked for: the data volume at launch.
    W::click(scan);
    ASSERT_EQ(shell.scans(), 1u);
    EXPECT_EQ(shell.fake.log->scannedRoots[0], "/System/Volumes/Data");
    settle(0.02); // the toolbar lays itself out again
    EXPECT_FALSE(W::isShown(scan)) << "only Cancel Scan while scanning";
    EXPECT_TRUE(W::isShown(cancel));
    W::click(cancel);
    // Cancelling only marks the scan's token. The scan counts as running until its completion
    // arrives, which finishScan() then delivers with the cancelled flag set.
    EXPECT_TRUE(shell.fake.log->scanCancellations[0]->isCancelled());
    shell.finishScan(0, true);
    settle(0.02);
    EXPECT_TRUE(W::isShown(scan));
    EXPECT_FALSE(W::isShown(cancel));

    // A folder scan, then the body rescans that folder.
    shell.fake.desktop.log->chosenFolders.push_back("/picked");
    ASSERT_EQ(W::action(*scan, "Scan a Folder\u2026"), scan->menu()->actions()[1]);
    W::action(*scan, "Scan a Folder\u2026")->trigger();
    ASSERT_EQ(shell.scans(), 2u);
    EXPECT_EQ(shell.fake.log->scannedRoots[1], "/picked");
    shell.finishScan(1, false);
    // The button repeats the last root instead of opening the chooser again; only one folder was
    // queued as an answer, and the third scan must still go to "/picked".
    W::click(scan);
    ASSERT_EQ(shell.scans(), 3u);
    EXPECT_EQ(shell.fake.log->scannedRoots[2], "/picked");
    shell.finishScan(2, false);
    // Choosing the whole disk from the menu overrides the remembered folder, so the fourth scan
    // goes back to the data volume.
    scan->menu()->actions()[0]->trigger();
    ASSERT_EQ(shell.scans(), 4u);
    EXPECT_EQ(shell.fake.log->scannedRoots[3], "/System/Volumes/Data");
}

TEST(ScanToolbar, DisabledWhileAccessIsMissing)
{
    for (const std::optional<bool> access : {std::optional<bool>(false)}) {
        Shell shell(access);
        EXPECT_FALSE(shell.toolbar().scanButton()->isEnabled());
        *shell.fake.access = true;
        // The fake's new answer reaches the model through this refresh. The toolbar must follow
        // before the call returns, as the check comes with no wait.
        shell.model->refreshFullDiskAccess();
        EXPECT_TRUE(shell.toolbar().scanButton()->isEnabled());
    }
}

// The File menu, the toolbar's menu and a screen's buttons start a scan through one pair of
// actions, enabled by one rule: while no scan runs and access counts as granted.
TEST(ScanCommands, OnePairForTheMenuTheToolbarAndTheScreensWithOneEnabledRule)
{
    for (const std::optional<bool> access : {std::optional<bool>(true), std::optional<bool>(false)}) {
        Shell shell(access);
        shell.model->setScreen(Screen::large); // its scan-first placeholder carries the buttons
        QMenu* file = nullptr;
        for (QAction* menu : shell.window->menuBar()->actions())
            if (W::unmnemonic(menu->text()) == "File") file = menu->menu();
        ASSERT_NE(file, nullptr);
        // The scan pair must stay the first two entries of the File menu. Comparing the lists
        // compares pointers, so the toolbar's menu must hold these very actions and not copies
        // with the same text.
        const QList<QAction*> items = file->actions().mid(0, 2);
        EXPECT_EQ(shell.toolbar().scanButton()->menu()->actions(), items) << "the toolbar's menu holds the same pair";
        auto* buttons = shell.screen()->findChild<ScanButtons*>();
        ASSERT_NE(buttons, nullptr);
        // Reads the four states anew at each call, in the order whole disk, folder, toolbar
        // button, screen's buttons. One comparison then shows that they change together.
        const auto states = [&] {
            return std::vector<bool>{items[0]->isEnabled(), items[1]->isEnabled(),
                                     shell.toolbar().scanButton()->isEnabled(), buttons->isEnabled()};
        };

        if (access != true) {
            EXPECT_EQ(states(), std::vector<bool>(4, false)) << "access missing: every way is disabled";
            // Disabled has to mean without effect as well: neither triggering the action directly
            // nor clicking the screen's button may start a scan.
            items[0]->trigger();
            W::click(buttons->wholeDisk());
            EXPECT_EQ(shell.scans(), 0u);
            continue;
        }
        EXPECT_EQ(states(), std::vector<bool>(4, true));
        for (QMenu* shown : {file, shell.toolbar().scanButton()->menu()}) {
            // popup() returns at once, where exec() would block the test until the menu closed.
            // Each menu is hidden again before the next one opens.
            shown->popup(shell.window->mapToGlobal(QPoint(40, 40)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
            EXPECT_NE(W::saveSnapshot(*shown, shown == file ? "file-menu" : "scan-menu"), "");
            shown->hide();
        }
        W::click(buttons->wholeDisk());
        ASSERT_EQ(shell.scans(), 1u);
        EXPECT_EQ(shell.fake.log->scannedRoots[0], "/System/Volumes/Data");
        EXPECT_FALSE(items[0]->isEnabled() || items[1]->isEnabled() || buttons->isEnabled()) << "while it runs";
        // A second request during a scan must be dropped, not queued: the count stays at 1 here
        // and reaches 2 only with the trigger after the scan has finished.
        items[0]->trigger();
        EXPECT_EQ(shell.scans(), 1u);
        shell.finishScan(0, false);
        EXPECT_EQ(states(), std::vector<bool>(4, true));
        items[0]->trigger();
        EXPECT_EQ(shell.scans(), 2u) << "the menu's item scans the whole disk too";
        shell.finishScan(1, false);

        // The keys reach the pair in the window.
        shell.window->activateWindow();
        // A shortcut with the usual window context fires only in the active window, so the key
        // must wait for the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window.get()));
        QTest::keyClick(shell.window.get(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(shell.scans(), 3u) << "Ctrl+R";
    }
}

TEST(SheetHost, OneAtATimeInOrderNoneDropped)
{
    Shell shell;
    EXPECT_EQ(shell.sheets().current(), nullptr);
    shell.model->setConfirmRequest(request("r1"));
    ASSERT_NE(shell.sheets().current(), nullptr);
    EXPECT_STREQ(shell.sheets().currentKind(), "confirmTrash");
    QPointer<QDialog> confirmation = shell.sheets().current();
    EXPECT_TRUE(confirmation->isVisible());
    EXPECT_EQ(confirmation->windowModality(), Qt::WindowModal);
    EXPECT_EQ(confirmation->parentWidget(), shell.window.get());

    // A report arriving under the confirmation waits for it.
    shell.model->setLastReport(report("s1"));
    // Both are now set in the model, but the sheet on screen stays the same object. The report is
    // not lost: it shows further down, once the confirmation is closed.
    EXPECT_EQ(shell.sheets().current(), confirmation.data());

    // A new request is a new sheet; the model keeps it.
    shell.model->setConfirmRequest(request("r2"));
    ASSERT_NE(shell.sheets().current(), nullptr);
    // The request r2 replaces r1 at once and goes ahead of the report, although the report was set
    // earlier.
    EXPECT_NE(shell.sheets().current(), confirmation.data());
    EXPECT_EQ(shell.model->confirmRequest()->id, "r2");
    settle(0.02);
    EXPECT_TRUE(confirmation.isNull());

    // The user closes it: the request is forgotten and the waiting report shows.
    QTest::keyClick(shell.sheets().current(), Qt::Key_Escape);
    EXPECT_FALSE(shell.model->confirmRequest().has_value());
    // The next sheet may come up only after the event loop has run, and currentKind() is null
    // while there is none.
    ASSERT_TRUE(waitUntil([&] { return shell.sheets().currentKind() != nullptr; }));
    EXPECT_STREQ(shell.sheets().currentKind(), "deletionReport");
    shell.sheets().current()->reject();
    EXPECT_FALSE(shell.model->lastReport().has_value()) << "closing the report forgets it";
    settle(0.02);
    EXPECT_EQ(shell.sheets().current(), nullptr);

    // A later session's report opens the sheet again.
    shell.model->setLastReport(report("s2"));
    EXPECT_STREQ(shell.sheets().currentKind(), "deletionReport");
}

TEST(SheetHost, TheModelWithdrawingASheetClosesItSilently)
{
    Shell shell;
    shell.model->setConfirmRequest(request("r1"));
    shell.model->setLastReport(report("s1"));
    QPointer<QDialog> confirmation = shell.sheets().current();
    shell.model->setConfirmRequest(std::nullopt); // the move button confirmed it
    // Withdrawing a request is not the user closing a sheet. The waiting report takes its place
    // within the same call, and the model's own values stay as they were.
    EXPECT_STREQ(shell.sheets().currentKind(), "deletionReport");
    EXPECT_TRUE(shell.model->lastReport().has_value()) << "closing by the host forgets nothing";
    settle(0.02);
    EXPECT_TRUE(confirmation.isNull());
}

TEST(Onboarding, ShowsWhileAccessIsMissingAndCannotBeDismissed)
{
    Shell shell(false, {}, 4, 0.05);
    settle(0.02);
    ASSERT_STREQ(shell.sheets().currentKind(), "onboarding");
    auto* sheet = qobject_cast<OnboardingView*>(shell.sheets().current());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->width(), OnboardingView::sheetWidth);
    EXPECT_EQ(sheet->windowTitle(), "Veltrane Pellum needs Full Disk Access to measure your whole disk")
        << "a title bar's text ends without a full stop";
    EXPECT_EQ(W::shownTexts(*sheet),
              (QStringList{"Veltrane Pellum needs Full Disk Access to measure your whole disk.",
                           "Pellum reads your disk on this computer and never uploads anything. Deletions go to the Trash.",
                           "Open Privacy Settings",
                           "If Veltrane Pellum is not in the list, click + and choose it from Applications, or drag it "
                           "into the list.",
                           "After an update, if the switch is on but Pellum still asks: remove Veltrane Pellum from the "
                           "list with \u2212, then add it again.",
                           "Waiting for access\u2026 this closes by itself."}));
    EXPECT_TRUE(W::isShown(sheet->findChild<Spinner*>()));
    // The fake desktop opens no URLs unless a test sets opensURLs, so the button is shown but
    // cannot be used.
    EXPECT_FALSE(sheet->openSettings()->isEnabled()) << "no pane to open on this desktop";

    // Two separate ways out are tried, the dialog's Escape key and the window's close. The
    // settling afterwards gives a delayed closing the time to happen.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    settle(0.1);
    EXPECT_TRUE(sheet->isVisible()) << "Escape and close leave it up";
    EXPECT_EQ(shell.sheets().current(), sheet);

    // A report and a request meanwhile wait for access.
    shell.model->setLastReport(report("s1"));
    shell.model->setConfirmRequest(request("r1"));
    EXPECT_EQ(shell.sheets().current(), sheet);

    // The probes keep coming while access is missing, then access comes and the sheet goes.
    const std::size_t before = shell.probes();
    ASSERT_TRUE(waitUntil([&] { return shell.probes() >= before + 3; }));
    EXPECT_TRUE(sheet->isPolling());
    *shell.fake.access = true;
    ASSERT_TRUE(waitUntil([&] { return shell.sheets().currentKind() != std::string("onboarding"); }, 5));
    // The report was set before the request, yet the request shows first: the order among waiting
    // sheets goes by kind, not by arrival.
    EXPECT_STREQ(shell.sheets().currentKind(), "confirmTrash") << "the confirmation before the report";
    EXPECT_TRUE(shell.toolbar().scanButton()->isEnabled());
    const std::size_t after = shell.probes();
    // 0.3 seconds is six times the poll interval of 0.05, so a timer still running would have
    // added probes by the next line.
    settle(0.3);
    EXPECT_EQ(shell.probes(), after) << "no probe once access is there";
}

TEST(Onboarding, ProbesOnceASecondAndOpensThePaneWhereThereIsOne)
{
    FakeEnvironment fake;
    *fake.access = false;
    fake.desktop.log->opensURLs = true;
    // The sheet stands alone here, without window or sheet host, and with the fake environment's
    // own timing. That makes the interval 1000 ms instead of the shortened one of the test above.
    AppModel model(fake.make());
    OnboardingView sheet(model);
    EXPECT_EQ(sheet.pollMilliseconds(), 1000);
    sheet.show();
    EXPECT_TRUE(sheet.isPolling());
    ASSERT_TRUE(sheet.openSettings()->isEnabled());
    W::click(sheet.openSettings());
    W::click(sheet.openSettings());
    const std::string pane = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    // Two clicks must log two calls: the button stays usable after the first, for a user who
    // closed the pane again.
    EXPECT_EQ(fake.desktop.log->of("openURL"), (std::vector<std::string>{pane, pane}));
    EXPECT_TRUE(sheet.isVisible()) << "the button changes nothing in the sheet";
}

TEST(Onboarding, NotShownWhenAccessIsGrantedOrNotRequired)
{
    struct Case {
        const char* name;
        // Three states: true, false, or nullopt when the probe cannot tell. Not knowing counts as
        // granted, so only a plain false, without the option that allows it, brings up the sheet.
        std::optional<bool> access;
        bool allowWithout;
    };
    for (const Case& c : {Case{"granted", true, false}, Case{"cannot tell", std::nullopt, false},
                          Case{"allowed without", false, true}}) {
        LaunchOptions options;
        options.allowWithoutFullDiskAccess = c.allowWithout;
        Shell shell(c.access, options);
        settle(0.02);
        EXPECT_EQ(shell.sheets().current(), nullptr) << c.name;
    }
}

TEST(Banner, DeletingThenPutBackMessages)
{
    Shell shell(true, {}, 0.6);
    ProgressBanner& banner = shell.banner();
    EXPECT_FALSE(banner.isVisible());

    AppModelTestAccess::setDeleting(*shell.model, true);
    ASSERT_TRUE(banner.isVisible());
    // No item is named yet, so an ellipsis stands in its place until setDeleting() passes a name.
    EXPECT_EQ(banner.text(), "Moving to Trash: \u2026");
    EXPECT_TRUE(W::isShown(banner.spinner()));
    EXPECT_TRUE(W::isShown(banner.stopButton()));
    EXPECT_EQ(banner.stopButton()->text(), "Stop After This Item");
    EXPECT_LT(banner.stopButton()->height(), QPushButton("Stop After This Item").sizeHint().height()) << "a small button";
    AppModelTestAccess::setDeleting(*shell.model, true, std::string("Big <b>movie</b>.mov"));
    EXPECT_EQ(banner.text(), "Moving to Trash: Big <b>movie</b>.mov");
    W::click(banner.stopButton());
    EXPECT_TRUE(banner.isVisible()) << "stays until the session has ended";
    const QRect place = banner.geometry();
    // QRect::bottom() is the last row inside the rectangle, top plus height minus 1, so the edge
    // is one further. A banner at top 500 with height 40 has bottom() 539 and ends at 540.
    EXPECT_EQ(place.bottom() + 1, shell.root().height() - RootView::bannerBottomGap);
    // One pixel of tolerance, as halving an odd width in whole numbers rounds.
    EXPECT_NEAR(place.center().x(), shell.root().width() / 2, 1);
    AppModelTestAccess::setDeleting(*shell.model, false);
    EXPECT_FALSE(banner.isVisible());

    // A put-back message stays for the wait, then clears itself.
    QElapsedTimer clock;
    clock.start();
    shell.model->setPutBackMessage(std::string("Put back 2 items."));
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.text(), "Put back 2 items.");
    EXPECT_FALSE(W::isShown(banner.spinner()));
    EXPECT_FALSE(W::isShown(banner.stopButton()));
    ASSERT_TRUE(waitUntil([&] { return !shell.model->putBackMessage(); }, 10));
    // The wait is 600 ms. The limit sits 10 ms below it, to allow for a timer that fires slightly
    // early.
    EXPECT_GE(clock.elapsed(), 590);
    EXPECT_FALSE(banner.isVisible());

    // A second message within the wait shows for a whole wait of its own.
    shell.model->setPutBackMessage(std::string("first"));
    // If the first message's wait kept running, it would end about 250 ms after the second message
    // was set, since 350 of its 600 ms are over. The check for 590 ms below would then fail.
    settle(0.35);
    clock.restart();
    shell.model->setPutBackMessage(std::string("second"));
    ASSERT_TRUE(waitUntil([&] { return !shell.model->putBackMessage(); }, 10));
    EXPECT_GE(clock.elapsed(), 590) << "the first message's wait cleared nothing";

    // A deletion starting under a message clears it at once, for good.
    shell.model->setPutBackMessage(std::string("Put back 1 item."));
    AppModelTestAccess::setDeleting(*shell.model, true);
    EXPECT_FALSE(shell.model->putBackMessage().has_value());
    // Ending the deletion must not bring the message back, so the banner has to stay hidden once
    // neither a deletion nor a message is left.
    AppModelTestAccess::setDeleting(*shell.model, false);
    EXPECT_FALSE(banner.isVisible());

    // A message cleared elsewhere, then the same text again: a fresh wait.
    shell.model->setPutBackMessage(std::string("again"));
    shell.model->setPutBackMessage(std::nullopt);
    clock.restart();
    shell.model->setPutBackMessage(std::string("again"));
    ASSERT_TRUE(waitUntil([&] { return !shell.model->putBackMessage(); }, 10));
    EXPECT_GE(clock.elapsed(), 590);
}

TEST(RootView, EachOpeningOfTheWindowAsksForTheSnapshotRun)
{
    LaunchOptions options;
    options.snapshotPath = "/tmp/picture.png";
    // No delay, so a snapshot is asked for as soon as the window has opened, and the test need not
    // wait for it.
    options.snapshotDelay = 0;
    Shell shell(true, options);
    const auto snapshots = [&] {
        std::size_t count = 0;
        for (const std::string& call : shell.fake.log->snapshot()) count += call == "snapshot /tmp/picture.png";
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return snapshots() == 1; }));
    // waitUntil() stops at the first snapshot. This pause gives an unwanted second one the time to
    // show up before the count is checked again.
    settle(0.1);
    EXPECT_EQ(snapshots(), 1u);
    // Closing only hides this window object, which the fixture still owns, so the same object can
    // be shown again and must ask for a second snapshot.
    shell.window->close();
    shell.window->show();
    ASSERT_TRUE(waitUntil([&] { return snapshots() == 2; })) << "once per opening";
}

} // namespace
