// The model's inventory and uninstall planning, with fakes the test lets finish by hand, and with
// the real inventory and planner over a temporary home folder.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"

#include "tests/support/AppBundles.hpp"

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using OrletCore::InstalledApp;

InstalledApp app(const std::string& path, const std::string& name)
{
    // The bundle identifier is derived from the name, so "A" gives "com.example.A".
    return OrletTest::installedApp(path, name, "com.example." + name);
}

// What one planner call received, copied into plain values so that a test can compare them after
// the call's reference arguments are gone.
struct PlanCall {
    std::string app;
    std::vector<std::string> others;
    std::string matcherHome;
    std::string systemLibrary;
};

class UninstallJobs : public ::testing::Test {
protected:
    // The lambdas can copy the shared pointers although those are declared further down, because
    // default member initializers have run before the constructor's body.
    UninstallJobs()
    {
        AppEnvironment environment = fake.make();
        environment.core.canonical = [](const std::string& path) {
            // The prefix marks each path that went through this function: "/x" becomes
            // "/canonical/x", which a test can tell from the raw path.
            return std::optional<std::string>("/canonical" + path);
        };
        environment.core.installedApps = [job = inventory, listed = listed](const std::vector<std::string>& folders) {
            job->enter(folders);
            // Read only after the job is released, so the result is the list as it stands at that
            // moment.
            return *listed;
        };
        environment.core.planUninstall = [job = planner](const InstalledApp& planned,
                                                         const std::vector<InstalledApp>& others,
                                                         const OrletCore::LeftoverMatcher& matcher,
                                                         const OrletCore::SafetyPolicy&) {
            PlanCall call{planned.path, {}, matcher.home(), matcher.systemLibrary()};
            for (const auto& other : others) call.others.push_back(other.path);
            // Records the arguments and then holds the planner until the test releases this call,
            // which lets a test choose the order in which plans finish.
            job->enter(call);
            OrletCore::UninstallPlan plan;
            // The plan carries nothing but its app, enough to tell whose plan reached the model.
            plan.app = planned;
            return plan;
        };
        model = std::make_unique<AppModel>(std::move(environment));
        settle();
    }

    ~UninstallJobs() override
    {
        // Both jobs are released before any member is destroyed, so no worker is left waiting
        // while the model goes away.
        inventory->releaseAll();
        planner->releaseAll();
    }

    void loadApps(std::vector<InstalledApp> apps)
    {
        *listed = std::move(apps);
        // Calls are numbered from 0 over the whole test, so the count before the load is the index
        // of the call to release.
        const std::size_t before = inventory->calls();
        model->loadApps();
        ASSERT_TRUE(inventory->waitForCalls(before + 1));
        inventory->release(before);
        ASSERT_TRUE(waitUntil([&] { return !model->appsLoading(); }));
    }

    FakeEnvironment fake;
    std::shared_ptr<std::vector<InstalledApp>> listed = std::make_shared<std::vector<InstalledApp>>();
    std::shared_ptr<SteppedJob<std::vector<std::string>>> inventory = std::make_shared<SteppedJob<std::vector<std::string>>>();
    std::shared_ptr<SteppedJob<PlanCall>> planner = std::make_shared<SteppedJob<PlanCall>>();
    // Declared last and therefore destroyed first, while the fake environment and the jobs still
    // exist.
    std::unique_ptr<AppModel> model;
};

TEST_F(UninstallJobs, LoadAppsListsBothFoldersOnceAtATime)
{
    *listed = {app("/Applications/A.app", "A")};
    model->loadApps();
    EXPECT_TRUE(model->appsLoading());
    ASSERT_TRUE(inventory->waitForCalls(1));
    model->loadApps();
    // Time for a wrongly started second inventory to be counted.
    settle();
    EXPECT_EQ(inventory->calls(), 1u) << "a second load while one runs changes nothing";
    EXPECT_EQ(inventory->thread(0), "orlet.apps");
    // The home folder arrives without the "/canonical" prefix, unlike the home given to the
    // matcher in the plan test.
    EXPECT_EQ(inventory->input(0), (std::vector<std::string>{"/Applications", fake.home.path() + "/Applications"}));

    inventory->release(0);
    ASSERT_TRUE(waitUntil([&] { return !model->appsLoading(); }));
    EXPECT_EQ(model->apps(), *listed);
}

TEST_F(UninstallJobs, ThePlanOfTheNewestRequestWins)
{
    const InstalledApp a = app("/Applications/A.app", "A");
    const InstalledApp b = app("/Applications/B.app", "B");
    const InstalledApp c = app("/Applications/C.app", "C");
    loadApps({a, b, c, a}); // a second entry of the same path is left out too

    struct Case {
        const char* name;
        bool olderEndsFirst;
    };
    for (const Case& order : {Case{"older plan ends first", true}, Case{"older plan ends last", false}}) {
        SCOPED_TRACE(order.name);
        // Both rounds share one planner, so the first uses calls 0 and 1 and the second calls 2
        // and 3.
        const std::size_t first = planner->calls();
        model->planUninstall(a);
        model->planUninstall(b);
        EXPECT_TRUE(model->uninstallLoading());
        // Neither call has been released yet, so reaching two shows that the second request does
        // not wait for the first.
        ASSERT_TRUE(planner->waitForCalls(first + 2)) << "both requests run";
        EXPECT_EQ(planner->thread(first), "orlet.uninstall-plan");

        const PlanCall forA = planner->input(first).app == a.path ? planner->input(first) : planner->input(first + 1);
        // The loaded list was a, b, c, a; leaving out each entry with the planned app's path gives
        // b and c.
        EXPECT_EQ(forA.others, (std::vector<std::string>{b.path, c.path}));
        EXPECT_EQ(forA.matcherHome, "/canonical" + fake.home.path());
        EXPECT_EQ(forA.systemLibrary, "/Library");

        // The two jobs run on threads of their own; which call came first is not fixed.
        const std::size_t callA = planner->input(first).app == a.path ? first : first + 1;
        // Exactly two calls belong to this round, so B's is whichever one is not A's.
        const std::size_t callB = callA == first ? first + 1 : first;
        if (order.olderEndsFirst) {
            // A's plan is outdated as soon as B is requested, so its arrival must neither end the
            // loading nor be shown.
            planner->release(callA);
            settle(0.1);
            EXPECT_TRUE(model->uninstallLoading()) << "loading until the newest plan arrives";
            planner->release(callB);
        } else {
            planner->release(callB);
            ASSERT_TRUE(waitUntil([&] { return !model->uninstallLoading(); }));
            planner->release(callA);
            // Time for A's late plan to overwrite B's, which the path check below would reveal.
            settle(0.1);
        }
        ASSERT_TRUE(waitUntil([&] { return !model->uninstallLoading(); }));
        ASSERT_TRUE(model->uninstallPlan().has_value());
        EXPECT_EQ(model->uninstallPlan()->app.path, b.path);
    }
}

TEST(UninstallLive, TheInventoryAndThePlanArriveInTheModel)
{
    FakeEnvironment fake;
    AppEnvironment environment = fake.make();
    // Only the three functions copied below are real; the rest of the environment stays fake.
    const CoreServices live = CoreServices::live();
    environment.core.installedApps = live.installedApps;
    environment.core.planUninstall = live.planUninstall;
    environment.core.canonical = live.canonical;
    OrletTest::writeBundle(fake.home, "Applications/Tool.app", OrletTest::bundleInfo("com.example.tool", "Tool"));
    const std::string toolPath = fake.home.path() + "/Applications/Tool.app";
    // The folder is named after the bundle identifier written above, which is what ties it to the
    // app.
    const std::string leftover = fake.home.makeFolder("Library/Caches/com.example.tool");
    AppModel model(std::move(environment));

    model.loadApps();
    ASSERT_TRUE(waitUntil([&] { return !model.appsLoading(); }));
    // Searched by path because the model also lists /Applications, where the machine running the
    // test may have apps of its own.
    const auto found = std::find_if(model.apps().begin(), model.apps().end(),
                                    [&](const InstalledApp& installed) { return installed.path == toolPath; });
    // Must stop the test here, since the iterator is dereferenced next.
    ASSERT_NE(found, model.apps().end());
    EXPECT_EQ(found->bundleID, "com.example.tool");

    model.planUninstall(*found);
    ASSERT_TRUE(waitUntil([&] { return !model.uninstallLoading(); }));
    ASSERT_TRUE(model.uninstallPlan().has_value());
    const OrletCore::UninstallPlan& plan = *model.uninstallPlan();
    EXPECT_EQ(plan.app.path, toolPath);
    // Exactly the bundle and its cache folder; a fatal check, so the indexing below stays within
    // the list.
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_EQ(plan.items[0].url, toolPath) << "the bundle first";
    EXPECT_EQ(plan.items[1].url, leftover);
    EXPECT_TRUE(plan.runningProcesses.empty());
}

} // namespace
} // namespace VeltraneOrlet
