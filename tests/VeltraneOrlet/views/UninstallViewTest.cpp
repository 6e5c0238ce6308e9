// The Uninstall screen over a model whose inventory and planner are fakes: five applications of
// every status, and plans the test may hold back. Its two lists are watched by Qt's model tester
// and checked whole against the model after every change.

#include "VeltraneOrlet/views/screens/uninstall/UninstallView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanDelegate.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"
#include "tests/VeltraneOrlet/support/widgets/ListChecks.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include "tests/support/AppBundles.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using OrletCore::DeletionItem;
using OrletCore::InstalledApp;
using Status = InstalledApp::Status;

const std::string mail = "/Applications/Mail.app";
const std::string mailbox = "/Applications/Mailbox Pro.app";
const std::string adminTool = "/Applications/Admin Tool.app";
const std::string sketchpad = "/Applications/Sketchpad Professional Edition 2026.app";
const std::string sketchpadForAll = "/Applications/Sketchpad for All.app";
// The detail's width in a main window of the least size, and of the size it opens at first.
constexpr int leastDetailWidth = MainWindow::minimumWidth - RootView::sidebarIdealWidth;
constexpr int defaultDetailWidth = MainWindow::defaultWidth - RootView::sidebarIdealWidth;

std::vector<InstalledApp> inventory()
{
    return {
        OrletTest::installedApp(mail, "Mail", "com.example.mail"),
        OrletTest::installedApp(adminTool, "Admin Tool", "com.example.admin", Status::needsAdmin),
        OrletTest::installedApp(mailbox, "Mailbox Pro", std::nullopt),
        OrletTest::installedApp("/Applications/Safari.app", "Safari", "com.example.safari", Status::system),
        OrletTest::installedApp("/Applications/Odd.app", "Odd", std::nullopt, Status::unsupported),
        OrletTest::installedApp("/home/u/Applications/Mail.app", "Mail", "com.example.mail2"),
    };
}

DeletionItem item(const std::string& path, const std::string& title, std::uint64_t bytes, bool preselected,
                  std::optional<std::string> blocked = std::nullopt, OrletCore::AllowedRoot root = OrletCore::AllowedRoot::homeItem)
{
    DeletionItem made;
    made.id = DeletionItem::identifier(OrletCore::DeletionModule::uninstall, path);
    made.module = OrletCore::DeletionModule::uninstall;
    made.title = title;
    made.detail = "Caches";
    made.url = path;
    made.root = root;
    made.estimatedBytes = bytes;
    made.preselected = preselected;
    made.blockedReason = std::move(blocked);
    return made;
}

// Mail runs: its bundle is blocked. Mailbox Pro does not, and has a noted leftover and system
// leftovers. Admin Tool's bundle is refused by the policy, so not measured, and its leftover is
// empty. Any other application has an empty plan.
OrletCore::UninstallPlan planOf(const InstalledApp& app)
{
    OrletCore::UninstallPlan plan;
    plan.app = app;
    plan.app.version = "16.0";
    if (app.path == mail) {
        plan.items = {item(mail, "Mail", 30'000'000, true, "Quit Mail first", OrletCore::AllowedRoot::applicationBundle),
                      item("/home/u/Library/Caches/com.example.mail", "com.example.mail", 2'000'000, true)};
        plan.runningProcesses = {{4242, "Mail"}};
    } else if (app.path == mailbox) {
        DeletionItem agent = item("/home/u/Library/LaunchAgents/com.example.mailbox.plist", "com.example.mailbox.plist",
                                  4'000, false);
        agent.note = "Stops at next login";
        plan.items = {item(mailbox, "Mailbox Pro", 120'000'000, true, std::nullopt, OrletCore::AllowedRoot::applicationBundle),
                      item("/home/u/Library/Caches/Mailbox Pro", "Mailbox Pro", 3'500'000, true), std::move(agent)};
        plan.systemLeftovers = {{"/Library/Application Support/Mailbox Pro", "/Library/Application Support", true, false},
                                {"/Library/LaunchDaemons/com.example.mailbox.helper.plist", "/Library/LaunchDaemons", true, true}};
    } else if (app.path == sketchpad || app.path == sketchpadForAll) {
        plan.items = {item(sketchpad, app.name, 1'200'000'000, true, "Quit it first", OrletCore::AllowedRoot::applicationBundle)};
        plan.runningProcesses = {{5151, "Sketchpad"}};
    } else if (app.path == adminTool) {
        plan.items = {item(adminTool, "Admin Tool", 0, true, "Needs an administrator", OrletCore::AllowedRoot::applicationBundle),
                      item("/home/u/Library/Caches/com.example.admin", "com.example.admin", 0, true)};
    }
    return plan;
}

class Uninstall : public ::testing::Test {
protected:
    ~Uninstall() override { planner->releaseAll(); }

    void make(LaunchOptions options = {})
    {
        AppEnvironment environment = fake.make(std::move(options));
        environment.timing.replan = 0.01;
        environment.core.installedApps = [installed = installed](const std::vector<std::string>&) { return *installed; };
        environment.core.planUninstall = [job = planner, held = held](const InstalledApp& app,
                                                                      const std::vector<InstalledApp>&,
                                                                      const OrletCore::LeftoverMatcher&,
                                                                      const OrletCore::SafetyPolicy&) {
            if (!*held) job->releaseAll();
            job->enter(app.path);
            return planOf(app);
        };
        environment.desktop = fake.desktop.make();
        model = std::make_unique<AppModel>(std::move(environment));
        show();
        ASSERT_TRUE(waitUntil([&] { return model->apps().size() == installed->size(); }));
    }

    // The screen, made afresh as the window shell makes it.
    void show()
    {
        watches.clear();
        view = std::make_unique<UninstallView>(*model);
        view->resize(1000, 620);
        view->show();
        watches.push_back(std::make_unique<ListChecks::Watch>(view->appListModel()));
        watches.push_back(std::make_unique<ListChecks::Watch>(view->planModel()));
    }

    // Both lists against what the model holds and the search shows.
    void expectConsistent()
    {
        ListChecks::expectConsistent(view->appListModel(), model->apps(), view->searchField()->text());
        ListChecks::expectConsistent(view->planModel(), model->uninstallPlan());
    }

    QStringList listed() const
    {
        QStringList rows;
        const AppListModel& list = view->appListModel();
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row);
            rows << (index.data(AppListModel::headerRole).toBool() ? "# " : "") + index.data().toString();
        }
        return rows;
    }

    void choose(const std::string& path) { view->setSelection(path); }
    bool planShown() { return view->detail()->currentWidget()->objectName() == "uninstallPlan"; }
    bool waitForPlanOf(const std::string& path)
    {
        return waitUntil([&] { return model->uninstallPlan() && model->uninstallPlan()->app.path == path && planShown(); });
    }

    QString shownDetail() const { return view->detail()->currentWidget()->objectName(); }

    FakeEnvironment fake;
    std::shared_ptr<SteppedJob<std::string>> planner = std::make_shared<SteppedJob<std::string>>();
    std::shared_ptr<bool> held = std::make_shared<bool>(false);
    std::shared_ptr<std::vector<InstalledApp>> installed = std::make_shared<std::vector<InstalledApp>>(inventory());
    std::unique_ptr<AppModel> model;
    std::unique_ptr<UninstallView> view;
    std::vector<std::unique_ptr<ListChecks::Watch>> watches; // go before the view
};

TEST_F(Uninstall, SectionsFollowTheSearch)
{
    make();
    EXPECT_EQ(listed(), (QStringList{"# Apps", "Mail", "Mailbox Pro", "Mail", "# Needs admin: remove in the file manager",
                                     "Admin Tool", "# Remove in the file manager", "Odd", "# System apps", "Safari"}));
    struct Case {
        const char* search;
        QStringList rows;
    };
    const Case cases[] = {
        {"MAIL", {"# Apps", "Mail", "Mailbox Pro", "Mail"}},          // case-insensitive, names only
        {"com.example", {}},                                          // never the identifier
        {" ", {"# Apps", "Mailbox Pro", "# Needs admin: remove in the file manager", "Admin Tool"}}, // blanks match blanks
        {"zzz", {}},
    };
    expectConsistent();
    for (const Case& c : cases) {
        view->searchField()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(listed(), c.rows) << c.search;
        expectConsistent();
    }
    // The inventory changes under a search.
    installed->pop_back();
    model->loadApps();
    ASSERT_TRUE(waitUntil([&] { return model->apps().size() == installed->size(); }));
    expectConsistent();
}

TEST_F(Uninstall, ChoosingAnAppShowsItsPlanWithThePresetTicksAndTheSum)
{
    *held = true;
    make();
    EXPECT_EQ(shownDetail(), "chooseAnApp");
    choose(mailbox);
    EXPECT_EQ(shownDetail(), "lookingForLeftovers");
    ASSERT_TRUE(planner->waitForCalls(1));
    planner->release(0);
    ASSERT_TRUE(waitForPlanOf(mailbox));
    expectConsistent();

    // The suggested items that may move are ticked; the launch agent is not suggested.
    const PlanModel& plan = view->planModel();
    EXPECT_EQ(plan.ticks().ids(), (Ticks::Ids{"uninstall:" + mailbox, "uninstall:/home/u/Library/Caches/Mailbox Pro"}));
    auto* selected = Widgets::byName<QLabel>(*view, "selectedSize");
    auto* move = Widgets::byName<ProminentButton>(*view, "moveToTrash");
    EXPECT_EQ(selected->text(), QStringLiteral("Selected: about 124 MB"));
    EXPECT_EQ(move->text(), QStringLiteral("Move 2 to Trash\u2026"));
    EXPECT_TRUE(move->isEnabled());
    EXPECT_FALSE(Widgets::isShown(Widgets::byName<QPushButton>(*view, "quitApp")));

    // The rows: the bundle with " (the app)", a note as the caption, the system-wide section.
    const QModelIndex items = plan.index(0, 0);
    EXPECT_EQ(items.data().toString(), QStringLiteral("Moves to the Trash when ticked"));
    EXPECT_EQ(plan.index(0, 0, items).data().toString(), QStringLiteral("Mailbox Pro (the app)"));
    EXPECT_EQ(plan.index(1, 0, items).data(PlanModel::captionRole).toString(), QStringLiteral("Caches"));
    EXPECT_EQ(plan.index(2, 0, items).data(PlanModel::captionRole).toString(), QStringLiteral("Stops at next login"));
    EXPECT_EQ(plan.index(1, 0).data().toString(), QStringLiteral("System-wide: needs admin, Pellum does not change these"));
    EXPECT_EQ(plan.rowCount(plan.index(1, 0)), 2);

    // A click on the agent's tick adds it; the move hands the ticked items over in the plan's order.
    QTreeView* list = view->planView();
    const QRect agentRow = list->visualRect(plan.index(2, 0, items));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, PlanDelegate::tickRect(agentRow).center());
    EXPECT_EQ(plan.ticks().size(), 3u);
    expectConsistent();
    EXPECT_EQ(selected->text(), QStringLiteral("Selected: about 124 MB"));
    EXPECT_EQ(move->text(), QStringLiteral("Move 3 to Trash\u2026"));
    Widgets::click(move);
    ASSERT_TRUE(model->confirmRequest());
    std::vector<std::string> handed;
    for (const DeletionItem& moved : model->confirmRequest()->items) handed.push_back(moved.title);
    EXPECT_EQ(handed, (std::vector<std::string>{"Mailbox Pro", "Mailbox Pro", "com.example.mailbox.plist"}));
    EXPECT_EQ(plan.ticks().size(), 3u); // the ticks stay

    // A click on the magnifying glass reveals the item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, PlanDelegate::revealRect(agentRow).center());
    EXPECT_EQ(fake.desktop.log->of("reveal"),
              std::vector<std::string>{"/home/u/Library/LaunchAgents/com.example.mailbox.plist"});

    // Another app: the ticks go at once and the old plan is not shown for it.
    choose(mail);
    EXPECT_TRUE(plan.ticks().empty());
    EXPECT_EQ(shownDetail(), "lookingForLeftovers");
    expectConsistent();
    ASSERT_TRUE(planner->waitForCalls(2));
    planner->release(1);
    ASSERT_TRUE(waitForPlanOf(mail));
    expectConsistent();
}

TEST_F(Uninstall, ARunningAppOffersAPoliteQuitAndItsBundleCannotBeTicked)
{
    make();
    choose(mail);
    ASSERT_TRUE(waitForPlanOf(mail));
    expectConsistent();
    auto* quit = Widgets::byName<QPushButton>(*view, "quitApp");
    EXPECT_TRUE(Widgets::isShown(quit));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Mail\u2026"));
    EXPECT_EQ(Widgets::byName<QLabel>(*view, "appRunning")->text(),
              QStringLiteral("Mail is running. Quit it first; Pellum never force-quits."));
    const PlanModel& plan = view->planModel();
    const QModelIndex bundle = plan.index(0, 0, plan.index(0, 0));
    EXPECT_FALSE(bundle.flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(bundle.data(PlanModel::captionRole).toString(), QStringLiteral("Quit Mail first"));
    EXPECT_EQ(plan.ticks().ids(), Ticks::Ids{"uninstall:/home/u/Library/Caches/com.example.mail"});
    EXPECT_EQ(Widgets::byName<ElidedLabel>(*view, "planVersion")->text(), QStringLiteral("Version 16.0 \u00B7 com.example.mail"));

    // Cancelled: nothing happens. Confirmed: the plan is made again a moment later, and its same
    // items keep the ticks as the user left them.
    fake.desktop.log->confirms = false;
    Widgets::click(quit);
    EXPECT_EQ(fake.desktop.log->of("confirm"), std::vector<std::string>{"Quit Mail?"});
    settle(0.05);
    EXPECT_EQ(planner->calls(), 1u);
    view->planModel().clearTicks();
    expectConsistent();
    fake.desktop.log->confirms = true;
    Widgets::click(quit);
    ASSERT_TRUE(planner->waitForCalls(2));
    ASSERT_TRUE(waitUntil([&] { return !model->uninstallLoading(); }));
    EXPECT_TRUE(plan.ticks().empty());
    expectConsistent();
    const Desktop::Alert& alert = fake.desktop.log->questions.back();
    EXPECT_EQ(alert.informative, "This is the same as choosing Quit in the app. It may ask you to save your work.");
    EXPECT_EQ(alert.confirmButton, "Quit");
    EXPECT_EQ(alert.cancelButton, "Cancel");
}

// An item the policy refuses is not measured: it shows no size rather than a size of zero; a
// measured item shows its size, zero included, blocked or not.
TEST_F(Uninstall, AnItemThatWasNotMeasuredShowsNoSize)
{
    make();
    const PlanModel& plan = view->planModel();
    const auto sizes = [&] {
        QStringList shown;
        const QModelIndex items = plan.index(0, 0);
        for (int row = 0; row < plan.rowCount(items); ++row) shown << plan.index(row, 0, items).data(PlanModel::sizeRole).toString();
        return shown;
    };
    choose(adminTool);
    ASSERT_TRUE(waitForPlanOf(adminTool));
    EXPECT_EQ(sizes(), (QStringList{"", QString::fromStdString(OrletCore::ByteFormat::string(0))}));
    expectConsistent();
    choose(mail);
    ASSERT_TRUE(waitForPlanOf(mail));
    EXPECT_EQ(sizes(), (QStringList{"30 MB", "2 MB"}));
    expectConsistent();
}

TEST_F(Uninstall, SelectAppChoosesTheFirstExactNameOnceTheAppsArrive)
{
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
    };
    for (const Case& c : {Case{"Mail", mail}, Case{"mail", std::nullopt}, Case{"Mailbox", std::nullopt}}) {
        LaunchOptions options;
        options.selectApp = c.name;
        make(options);
        EXPECT_EQ(view->selection(), c.chosen) << c.name;
        if (c.chosen) {
            ASSERT_TRUE(waitForPlanOf(*c.chosen));
        }
    }
    // Coming back to the screen: nothing chosen, nothing loaded again, no second preselection.
    const std::size_t plans = planner->calls();
    show();
    settle(0.05);
    EXPECT_EQ(view->selection(), std::nullopt);
    EXPECT_EQ(shownDetail(), "chooseAnApp");
    EXPECT_EQ(planner->calls(), plans);
}

TEST_F(Uninstall, ComingBackShowsTheHeldPlanUnderItsOwnHeader)
{
    struct Case {
        std::string path;
        QString name, version;
        bool running;
    };
    for (const Case& c : {Case{mailbox, "Mailbox Pro", "Version 16.0", false},
                          Case{mail, "Mail", QString::fromUtf8("Version 16.0 \u00B7 com.example.mail"), true}}) {
        SCOPED_TRACE(c.path);
        *held = false;
        make();
        choose(c.path);
        ASSERT_TRUE(waitForPlanOf(c.path));
        // Back on the screen, the same app again: its plan stays on screen until the new one comes.
        *held = true;
        show();
        choose(c.path);
        ASSERT_TRUE(planShown());
        EXPECT_EQ(Widgets::byName<ElidedLabel>(*view, "planName")->text(), c.name);
        EXPECT_EQ(Widgets::byName<ElidedLabel>(*view, "planVersion")->text(), c.version);
        EXPECT_EQ(Widgets::byName<ElidedLabel>(*view, "planPath")->text(), QString::fromStdString(c.path));
        auto* quit = Widgets::byName<QPushButton>(*view, "quitApp");
        EXPECT_EQ(Widgets::isShown(quit), c.running);
        if (c.running) {
            EXPECT_EQ(quit->text(), QStringLiteral("Quit Mail\u2026"));
        }
        EXPECT_EQ(Widgets::isShown(Widgets::byName<QLabel>(*view, "appRunning")), c.running) << "and its warning";
        planner->releaseAll();
        ASSERT_TRUE(waitUntil([&] { return !model->uninstallLoading(); }));
    }
}

TEST_F(Uninstall, APlanWithoutItemsKeepsItsSectionAndADisabledMove)
{
    make();
    choose("/Applications/Odd.app");
    ASSERT_TRUE(waitForPlanOf("/Applications/Odd.app"));
    const PlanModel& plan = view->planModel();
    EXPECT_EQ(plan.rowCount(), 1);
    EXPECT_EQ(plan.rowCount(plan.index(0, 0)), 0);
    expectConsistent();
    EXPECT_EQ(Widgets::byName<QLabel>(*view, "selectedSize")->text(), QStringLiteral("Selected: about 0 B"));
    auto* move = Widgets::byName<ProminentButton>(*view, "moveToTrash");
    EXPECT_EQ(move->text(), QStringLiteral("Move 0 to Trash\u2026"));
    EXPECT_FALSE(move->isEnabled());
}

// A running application of a long name in a window of the size it opens at: the name comes whole
// before the quit button's text, which is cut at its end where both do not fit, and whole again
// where they do; a name too long for the pane (in a window of the least size) is cut only once the
// button is down to its first word.
TEST_F(Uninstall, TheNameComesWholeBeforeTheQuitButtonsText)
{
    installed->push_back(OrletTest::installedApp(sketchpad, "Sketchpad Professional Edition 2026", "com.example.sketchpad"));
    installed->push_back(OrletTest::installedApp(
        sketchpadForAll, "Sketchpad Professional Edition 2026 for Studios, Schools and Everyone Else Who Draws", std::nullopt));
    make();
    view->resize(defaultDetailWidth, 560);
    choose(sketchpad);
    ASSERT_TRUE(waitForPlanOf(sketchpad));
    settle();
    const auto* name = Widgets::byName<ElidedLabel>(*view, "planName");
    auto* quit = Widgets::byName<QPushButton>(*view, "quitApp");
    const QString whole = QStringLiteral("Quit Sketchpad Professional Edition 2026\u2026");
    const auto onScreen = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    const auto fits = [&] {
        const QWidget* pane = view->detail()->currentWidget();
        return onScreen(quit).left() > onScreen(name).right() && onScreen(quit).right() < onScreen(pane).right();
    };
    EXPECT_FALSE(name->isElided()) << name->shownText().toStdString();
    EXPECT_TRUE(fits());
    EXPECT_TRUE(quit->text().startsWith("Quit Sketchpad")) << quit->text().toStdString();
    EXPECT_TRUE(quit->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_LT(quit->text().size(), whole.size()) << "the button's text is cut";
    EXPECT_EQ(quit->accessibleName(), whole);
    EXPECT_TRUE(quit->toolTip().contains("Quit Sketchpad Professional Edition 2026"));

    view->resize(1400, 560);
    settle();
    EXPECT_FALSE(name->isElided());
    EXPECT_EQ(quit->text(), whole) << "whole where both fit";
    EXPECT_TRUE(fits());

    view->resize(leastDetailWidth, 560);
    choose(sketchpadForAll);
    ASSERT_TRUE(waitForPlanOf(sketchpadForAll));
    settle();
    EXPECT_TRUE(name->isElided()) << "a name longer than the pane";
    EXPECT_EQ(quit->width(), quit->minimumSizeHint().width()) << "the button at its shortest";
    EXPECT_TRUE(quit->text().startsWith("Quit ")) << quit->text().toStdString();
    EXPECT_TRUE(fits());
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->shownText()), name->width());
}

TEST_F(Uninstall, Pictures)
{
    // A name that is long and looks like markup, with a shortcut's "&", shows as it is.
    const std::string odd = "/Applications/A Very Long Application Name & <b>Bold</b> Tools for Everyone.app";
    installed->push_back(OrletTest::installedApp(odd, "A Very Long Application Name & <b>Bold</b> Tools for Everyone",
                                              "com.example.odd"));
    installed->push_back(OrletTest::installedApp(sketchpad, "Sketchpad Professional Edition 2026", "com.example.sketchpad"));
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        Widgets::Appearance picked(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "";
        make();
        choose(mail);
        ASSERT_TRUE(waitForPlanOf(mail));
        EXPECT_NE(Widgets::saveSnapshot(*view, "uninstall-running" + suffix), "");
        choose(mailbox);
        ASSERT_TRUE(waitForPlanOf(mailbox));
        EXPECT_NE(Widgets::saveSnapshot(*view, "uninstall-system-leftovers" + suffix), "");
        choose(odd);
        ASSERT_TRUE(waitForPlanOf(odd));
        // Drawn as plain text, cut in the middle where it does not fit.
        const auto* name = Widgets::byName<ElidedLabel>(*view, "planName");
        EXPECT_EQ(name->text(), QStringLiteral("A Very Long Application Name & <b>Bold</b> Tools for Everyone"));
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->shownText()), name->width());
        EXPECT_NE(Widgets::saveSnapshot(*view, "uninstall-long-name" + suffix), "");
        // A running application of a long name in the detail of a window of the least size.
        choose(sketchpad);
        ASSERT_TRUE(waitForPlanOf(sketchpad));
        for (const auto& [width, name] : {std::pair{defaultDetailWidth, "uninstall-running-long-name"},
                                          std::pair{leastDetailWidth, "uninstall-running-long-name-least"}}) {
            view->resize(width, 560);
            settle();
            EXPECT_NE(Widgets::saveSnapshot(*view, name + suffix), "");
        }
    }
}

} // namespace
} // namespace VeltraneOrlet
