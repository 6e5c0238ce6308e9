/*
 * Checks how an uninstall plan is put together: the bundle first, then its leftovers, each with a
 * blocked reason, a size, a note and a preselection. The fixture writes a bundle and Library
 * entries to a temporary folder, then builds the plan with a real matcher and a real policy, while
 * measuring and the lookup of running processes are replaced by functions it controls. Tests alter
 * the fixture or the application before they ask for a plan, and compare the resulting items. With
 * the fixture unchanged there are six items, one bundle and five leftovers, and the system
 * Library's entry is listed apart from them.
 */
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"
#include "tests/support/AppBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace OrletCore {
namespace {

using OrletTest::TempDir;
using Status = InstalledApp::Status;

const PathCanonicalizer identityMapping{""};
const std::string editorID = "com.example.editor";

// An installed editor with leftovers in a user Library and a system Library, and a policy over
// the fixture's home and applications folder. Writability is answered from a set.
struct PlanFixture {
    // The order of these members is also their order of construction: the folders and the bundle
    // are written through dir, and the matcher takes home and system.
    TempDir dir;
    std::string home = dir.makeFolder("home");
    std::string apps = dir.makeFolder("Apps");
    std::string system = dir.makeFolder("system");
    std::string bundle = OrletTest::writeBundle(dir, "Apps/Editor.app", OrletTest::bundleInfo(editorID, "Editor"));
    std::set<std::string> notWritable;
    LeftoverMatcher matcher{home, system};
    // Handed to the plan as the processes found in the bundle; a test sets it before calling
    // plan().
    std::vector<ProcessUse> running;
    // Mutable because plan() is const, yet its measuring function records each path here. The
    // record grows over successive plans until a test clears it.
    mutable std::vector<std::string> measured; // in call order

    PlanFixture()
    {
        for (const std::string& entry : std::vector<std::string>{"Caches/" + editorID + "/x", "LaunchAgents/" + editorID + ".plist",
                                        "Group Containers/group.example.tools/x",
                                        "Group Containers/group." + editorID + "/x", "Preferences/" + editorID + ".plist"})
            dir.writeFile("home/Library/" + entry);
        dir.writeFile("system/LaunchDaemons/" + editorID + ".plist");
    }

    std::string user(std::string_view relative) const { return home + "/Library/" + std::string(relative); }

    InstalledApp app(Status status = Status::removable) const
    {
        // One group name contains the identifier and the other does not, which decides whether a
        // leftover carries the group note.
        return OrletTest::installedApp(bundle, "Editor", editorID, status,
                                       {"group.example.tools", "group." + editorID});
    }

    // No other applications are passed to the plan, so no leftover is lost to a rival here.
    UninstallPlan plan(const InstalledApp& app) const
    {
        const SafetyPolicy policy({.home = home,
                                   .applicationFolders = std::vector<std::string>{apps},
                                   .systemRoots = {system, "/usr"},
                                   .canonicalizer = identityMapping,
                                   .dataHome = home + "/.local/share"},
                                  {.isWritable = [this](const std::string& p) { return !notWritable.contains(p); },
                                   .isRestricted = [](const std::string&) { return false; }});
        // The measured size is the length of the path, so an expected size can be worked out
        // without reading the disk. The functions capture this fixture and the application by
        // reference and run while the plan is made, when both are still alive.
        return UninstallPlan::make(app, {}, matcher, policy,
                                   {.measure =
                                        [this](const std::string& p) {
                                            measured.push_back(p);
                                            return std::uint64_t(p.size());
                                        },
                                    .running = [this, &app](const std::string& p) {
                                        // The processes must be asked for with the application's
                                        // own path, not with that of a leftover.
                                        EXPECT_EQ(p, app.path);
                                        return running;
                                    }});
    }
};

// The part of an item that most comparisons need. The output operator lets a failed check print
// readable rows, with "ok" for an item that is not blocked and "-" for one without a note.
struct Row {
    std::string path;
    std::optional<std::string> blocked;
    bool preselected;
    std::optional<std::string> note;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << row.path << " [" << row.blocked.value_or("ok") << "] " << row.preselected << " "
                   << row.note.value_or("-");
    }
};

std::vector<Row> rows(const UninstallPlan& plan)
{
    std::vector<Row> result;
    for (const auto& item : plan.items) result.push_back({item.url, item.blockedReason, item.preselected, item.note});
    return result;
}

TEST(UninstallPlan, ARemovableApplicationThatIsNotRunning)
{
    PlanFixture f;
    const UninstallPlan plan = f.plan(f.app());
    const std::string groupNote(UninstallPlan::appGroupNote), agentNote(UninstallPlan::launchAgentNote);
    // Nothing but the bundle is preselected; leftovers are offered and left to the user. Of the
    // two groups, the one without the identifier in its name carries the note, as does the launch
    // agent. The order is checked too: the bundle, then the leftovers by path.
    EXPECT_EQ(rows(plan), (std::vector<Row>{
                              {f.bundle, {}, true, {}},
                              {f.user("Caches/" + editorID), {}, false, {}},
                              {f.user("Group Containers/group." + editorID), {}, false, {}},
                              {f.user("Group Containers/group.example.tools"), {}, false, groupNote},
                              {f.user("LaunchAgents/" + editorID + ".plist"), {}, false, agentNote},
                              {f.user("Preferences/" + editorID + ".plist"), {}, false, {}},
                          }));
    const DeletionItem& bundle = plan.items[0];
    EXPECT_EQ(bundle.id, "uninstall:" + f.bundle);
    EXPECT_EQ(bundle.module, DeletionModule::uninstall);
    EXPECT_EQ(bundle.title, "Editor");
    EXPECT_EQ(bundle.detail, f.bundle);
    EXPECT_EQ(bundle.root, AllowedRoot::applicationBundle);
    // The stamp must equal one taken from the bundle on disk, which ties the item to the state it
    // was planned from.
    EXPECT_EQ(bundle.scanStamp, FileStamp::of(f.bundle));
    EXPECT_EQ(bundle.estimatedBytes, f.bundle.size());
    const DeletionItem& caches = plan.items[1];
    EXPECT_EQ(caches.id, "uninstall:" + f.user("Caches/" + editorID));
    // A leftover is titled by the last part of its path and detailed by its Library folder,
    // whereas the bundle has its display name and full path.
    EXPECT_EQ(caches.title, editorID);
    EXPECT_EQ(caches.detail, "Caches");
    EXPECT_EQ(caches.root, AllowedRoot::leftover);
    EXPECT_TRUE(caches.scanStamp.isDirectory);
    // What lies in the system Library is reported but does not become an item, so it cannot be
    // selected for deletion with the rest.
    EXPECT_EQ(plan.systemLeftovers, (std::vector<Leftover>{{f.system + "/LaunchDaemons/" + editorID + ".plist",
                                                            "/Library/LaunchDaemons", true, true}}));
    EXPECT_TRUE(plan.runningProcesses.empty());
}

TEST(UninstallPlan, BlockedReasonsByStatusAndRunningProcesses)
{
    PlanFixture f;
    // A leftover the policy refuses keeps the policy's sentence whatever else holds.
    f.dir.makeSymlink("home/Library/Caches/" + editorID + ".link", f.dir / "elsewhere");
    const std::string linkRefusal = "Is a symbolic link; links are never followed for deletion";
    const std::string quit = UninstallPlan::quitReason("Editor");
    EXPECT_EQ(quit, "Quit Editor first");

    struct Case {
        const char* what;
        Status status;
        bool running;
        std::optional<std::string> bundle; // the bundle's blocked reason
        std::optional<std::string> leftover;
        bool preselected;
    };
    // The status outranks running processes: the last two cases expect the same sentences although
    // just one of them has processes. The quit sentence appears when the status alone would allow
    // removal.
    const Case cases[] = {
        {"removable and running", Status::removable, true, quit, quit, false},
        {"needs admin", Status::needsAdmin, false, "Needs admin: remove it in the file manager", "Remove the app in the file manager first", false},
        {"needs admin and running", Status::needsAdmin, true, "Needs admin: remove it in the file manager", "Remove the app in the file manager first", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.running = c.running ? std::vector<ProcessUse>{{42, "Editor"}, {43, "Editor Helper"}} : std::vector<ProcessUse>{};
        const UninstallPlan plan = f.plan(f.app(c.status));
        // The bundle, the fixture's five leftovers and the link added above, which matches because
        // its name is the identifier, a dot and more.
        ASSERT_EQ(plan.items.size(), 7u);
        EXPECT_EQ(plan.items[0].blockedReason, c.bundle);
        EXPECT_EQ(plan.items[0].preselected, c.preselected);
        for (std::size_t k = 1; k < plan.items.size(); ++k) {
            // The link keeps the policy's sentence in every case, even where the other leftovers
            // get one from the status or from running processes.
            const bool isLink = plan.items[k].url.ends_with(".link");
            EXPECT_EQ(plan.items[k].blockedReason, isLink ? linkRefusal : c.leftover) << plan.items[k].url;
            EXPECT_FALSE(plan.items[k].preselected);
        }
        // The processes are passed on in the plan even when the blocked reason does not mention
        // them.
        EXPECT_EQ(plan.runningProcesses, f.running);
        EXPECT_EQ(plan.systemLeftovers.size(), 1u);
    }

    // A system application: its bundle alone, and no leftover is searched.
    const UninstallPlan system = f.plan(f.app(Status::system));
    EXPECT_EQ(rows(system), (std::vector<Row>{{f.bundle, "System app", false, {}}}));
    EXPECT_TRUE(system.systemLeftovers.empty());

    // An unsupported one has no identifier, hence no leftovers.
    InstalledApp unsupported = f.app(Status::unsupported);
    // The groups stay set on the application, and still no group container is listed: without an
    // identifier there is no claim to make.
    unsupported.bundleID.reset();
    EXPECT_EQ(rows(f.plan(unsupported)), (std::vector<Row>{{f.bundle, "Remove it in the file manager", false, {}}}));
}

TEST(UninstallPlan, WhatTheBundleAndThePolicySay)
{
    PlanFixture f;
    // A removable bundle that the policy refuses carries the policy's sentence.
    const std::string stray = OrletTest::writeBundle(f.dir, "Downloads/Editor.app", OrletTest::bundleInfo(editorID, "Editor"));
    // Identifier, name and groups are those of the installed editor; the path alone moves it out
    // of the applications folder, so the refusal can come from nothing else.
    InstalledApp outside = f.app();
    outside.path = stray;
    f.running = {};
    const auto strayPlan = f.plan(outside);
    ASSERT_FALSE(strayPlan.items.empty());
    EXPECT_EQ(strayPlan.items[0].url, stray);
    EXPECT_EQ(strayPlan.items[0].blockedReason, "Not in an Applications folder");

    // A bundle gone before planning has no item; its leftovers stay.
    OrletTest::removeTree(f.bundle);
    // The application record still names the removed path. The five leftovers remain and are not
    // blocked, so they can be cleaned up after the bundle is gone.
    const UninstallPlan gone = f.plan(f.app());
    ASSERT_EQ(gone.items.size(), 5u);
    EXPECT_EQ(gone.items[0].url, f.user("Caches/" + editorID));
    EXPECT_EQ(gone.items[0].blockedReason, std::nullopt);
}

TEST(UninstallPlan, OnlyWhatThePolicyLetsThroughIsMeasured)
{
    // A leftover that is a link (to what could be a whole disk) and a bundle outside the
    // applications folders are refused by the policy: neither is walked, and neither has a size.
    PlanFixture f;
    // The link points to a folder that exists, so following it would be possible; the check is
    // that it is not measured.
    const std::string link = f.dir.makeSymlink("home/Library/Caches/" + editorID + ".link", f.dir.makeFolder("elsewhere"));
    InstalledApp stray = f.app();
    stray.path = OrletTest::writeBundle(f.dir, "Downloads/Editor.app", OrletTest::bundleInfo(editorID, "Editor"));
    struct Case {
        const char* what;
        InstalledApp app;
        bool bundleMeasured;
    };
    // The last case separates two kinds of blocking. A refusal by the policy means no measuring,
    // while a status that blocks the item leaves it measured, so its size is still known.
    const Case cases[] = {
        {"removable", f.app(), true},
        {"outside the applications folders", stray, false},
        {"blocked by its status alone", f.app(Status::needsAdmin), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each plan, or the paths of the previous case would be compared as well.
        f.measured.clear();
        const UninstallPlan plan = f.plan(c.app);
        ASSERT_EQ(plan.items.size(), 7u);
        std::vector<std::string> expected;
        for (const DeletionItem& item : plan.items) {
            const bool refused = item.url == link || (item.url == stray.path && !c.bundleMeasured);
            if (!refused) expected.push_back(item.url);
            EXPECT_EQ(item.estimatedBytes, refused ? 0 : item.url.size()) << item.url;
        }
        // Since expected follows the order of the items, this also shows that each accepted path
        // is measured exactly once and in that order.
        EXPECT_EQ(f.measured, expected);
    }
}

TEST(UninstallPlan, ABundleWhosePathIsNotUtf8IsBlockedAndNotMeasured)
{
    // The journal could not record it, so the trasher would skip it: it is never offered.
    PlanFixture f;
    InstalledApp odd = f.app();
    // In UTF-8 the byte E9 opens a sequence of three bytes, but an r follows, so the path is
    // invalid. The bundle lies in the applications folder, so its location is not what blocks it.
    odd.path = OrletTest::writeBundle(f.dir, "Apps/Edit\xe9r.app", OrletTest::bundleInfo(editorID, "Editor"));
    const UninstallPlan plan = f.plan(odd);
    ASSERT_FALSE(plan.items.empty());
    EXPECT_EQ(plan.items[0].url, odd.path);
    EXPECT_EQ(plan.items[0].blockedReason, std::string(Trasher::nameNotJournalable));
    EXPECT_EQ(plan.items[0].estimatedBytes, 0u);
    // The count is taken for this path alone, because the leftovers are planned as usual and may
    // be measured.
    EXPECT_EQ(std::count(f.measured.begin(), f.measured.end(), odd.path), 0);
}

} // namespace
} // namespace OrletCore
