/*
 * Checks the read-only report on which applications and leftovers could be removed. The first test
 * calls text with a handmade list, policy, matcher and process lookup; the second runs the program
 * over a temporary home, first idle and then with one application running. Both compare the
 * complete text, so a change in order, tag, spacing or wording shows up, and both take the first
 * line from headerFor.
 */
#include "VeltraneOrlet/LeftoversDryRun.hpp"

#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/PropertyList.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"
#include "tests/support/AppBundles.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
using namespace OrletCore;
using Status = InstalledApp::Status;

// count is the number of applications, not of the paths listed under them.
std::string headerFor(std::size_t count)
{
    return "# Leftovers dry run (read-only) \u2014 " + std::to_string(count) +
           " apps. [ok] = selectable; otherwise the gate's or the plan's reason.\n";
}

using OrletTest::installedApp;
using OrletTest::writeBundle;

TEST(LeftoversDryRun, OneBlockPerApplication)
{
    OrletTest::TempDir dir;
    // Three separate folders stand in for the user's home, the applications folder and the system
    // Library, so the result does not depend on what is installed on the machine.
    const std::string home = dir.makeFolder("home"), apps = dir.makeFolder("Apps"), system = dir.makeFolder("system");
    // Ends in a slash, so folder names are appended directly. In the program test below, h is the
    // bare home path.
    const std::string h = home + "/Library/";
    writeBundle(dir, "Apps/Editor.app", PropertyList::dictionary({}));
    writeBundle(dir, "Apps/Viewer.app", PropertyList::dictionary({}));
    dir.makeFolder("Apps/Locked.app");
    dir.writeFile("home/Library/Caches/com.example.editor/x");
    dir.writeFile("home/Library/LaunchAgents/com.example.editor.plist");
    dir.writeFile("home/Library/Group Containers/group.example/x");
    dir.writeFile("system/LaunchDaemons/com.example.viewer.plist");
    dir.writeFile("home/Library/Caches/com.example.locked/x");
    dir.writeFile("home/Library/Caches/com.example.gone/x"); // of a bundle gone since the listing

    // The status is given here and not worked out from the disk. Editor declares two app groups,
    // but only group.example has a folder, so group.other appears in the groups line and gets no
    // path line. Viewer's name holds a line break, which must come out as U+FFFD so that a name
    // cannot start a line of its own in the report.
    const std::vector<InstalledApp> installed = {
        installedApp(apps + "/Editor.app", "Editor", "com.example.editor", Status::removable, {"group.example", "group.other"}),
        installedApp(apps + "/Viewer.app", "Viewer\nfake line", "com.example.viewer", Status::removable),
        installedApp(apps + "/Plain.app", "Plain", std::nullopt, Status::unsupported),
        installedApp(apps + "/Locked.app", "Locked", "com.example.locked", Status::needsAdmin),
        installedApp(apps + "/Gone.app", "Gone", "com.example.gone", Status::removable),
    };
    // Every path counts as writable, so the refusals expected below come from the application's
    // status, the place of the file or a running process, not from the permissions of the user who
    // runs the test.
    const SafetyPolicy policy({.home = home,
                               .applicationFolders = std::vector<std::string>{apps},
                               .systemRoots = {system},
                               .canonicalizer = PathCanonicalizer(""),
                               .dataHome = home + "/.local/share"},
                              {.isWritable = [](const std::string&) { return true; }, .isRestricted = {}});
    const LeftoverMatcher matcher(home, system);
    // Takes the bundle's path and returns the processes using it. The process is called plain
    // "Viewer", while the expected tag shows the application's full name, so the tag is built from
    // the list and not from the process.
    const auto running = [&](const std::string& bundle) {
        return bundle == apps + "/Viewer.app" ? std::vector<ProcessUse>{{7, "Viewer"}} : std::vector<ProcessUse>{};
    };

    // Only a removable bundle is pre-selected; its leftovers are merely selectable. Viewer's
    // running process blocks its bundle, while its system daemon needs an administrator in any
    // case. Locked's cache has to wait because its bundle must go first. Gone has no bundle on
    // disk, so it gets no bundle line and its cache is free to select.
    const std::string expected = headerFor(5) +
        "\n"
        "## Editor  [removable]  com.example.editor\n"
        "   app groups: group.example, group.other\n"
        "   [ok, pre-selected] " + apps + "/Editor.app\n"
        "   [ok] " + h + "Caches/com.example.editor\n"
        "   [ok] " + h + "Group Containers/group.example  \u2014 App group: other apps from this developer may use it\n"
        "   [ok] " + h + "LaunchAgents/com.example.editor.plist  \u2014 Stops at next login\n"
        "\n"
        "## Viewer\uFFFD" "fake line  [removable]  com.example.viewer\n"
        "   [Quit Viewer\uFFFD" "fake line first] " + apps + "/Viewer.app\n"
        "   [needs admin, shown only] " + system + "/LaunchDaemons/com.example.viewer.plist\n"
        "\n"
        "## Plain  [unsupported]  no bundle id\n"
        "   (no leftovers found)\n"
        "\n"
        "## Locked  [needsAdmin]  com.example.locked\n"
        "   [Needs admin: remove it in the file manager] " + apps + "/Locked.app\n"
        "   [Remove the app in the file manager first] " + h + "Caches/com.example.locked\n"
        "\n"
        "## Gone  [removable]  com.example.gone\n"
        "   [ok] " + h + "Caches/com.example.gone\n";
    EXPECT_EQ(VeltraneOrlet::LeftoversDryRun::text(installed, matcher, policy, running), expected);
    // No applications give the header alone. The blank line belongs to each block and not to the
    // header.
    EXPECT_EQ(VeltraneOrlet::LeftoversDryRun::text({}, matcher, policy, running), headerFor(0));
}

// The extra "--scan-json /" must lose to the dry run. If it won, the program would scan the whole
// file system and print JSON instead of this report.
OrletTest::ProgramRun runDryRun(const std::optional<std::string>& stdoutPath = std::nullopt)
{
    return OrletTest::runProgram({ORLET_APP_BINARY, "--leftovers-dry-run", "--scan-json", "/"}, stdoutPath);
}

TEST(LeftoversDryRun, TheProgramReportsTheHomeFoldersApplications)
{
    // The program also looks in these fixed places, so whatever they hold would add to the report
    // and break the exact comparison.
    if (std::filesystem::exists("/Applications") || std::filesystem::exists("/Library"))
        GTEST_SKIP() << "this system has its own applications folder or system Library";
    OrletTest::TempHome home;
    const std::string h = home.path();
    writeBundle(home, "Applications/Editor.app", OrletTest::bundleInfo("com.example.editor", "Editor"));
    // Lies one folder deeper and has a name but no identifier. It is still listed, under the name
    // from its property list and not the folder's name, and has no leftovers.
    writeBundle(home, "Applications/Tools/NoId.app", PropertyList::dictionary({{"CFBundleName", "No Id"}}));
    home.writeFile("Library/Caches/com.example.editor/x");
    home.writeFile("Library/LaunchAgents/com.example.editor.plist");
    const std::string executable = OrletTest::writeBundleExecutable(home, "Applications/Editor.app", "Editor");

    const std::string tail =
        "\n"
        "## No Id  [removable]  no bundle id\n"
        "   [ok, pre-selected] " + h + "/Applications/Tools/NoId.app\n"
        "   (no leftovers found)\n";
    // Only the tags of Editor's lines change between the two runs. The block for No Id is the same
    // in both, which shows that a running application holds back its own files and no others.
    const auto expected = [&](const std::string& bundleTag, const std::string& leftoverTag) {
        return headerFor(2) +
               "\n"
               "## Editor  [removable]  com.example.editor\n"
               "   " + bundleTag + " " + h + "/Applications/Editor.app\n"
               "   " + leftoverTag + " " + h + "/Library/Caches/com.example.editor\n"
               "   " + leftoverTag + " " + h + "/Library/LaunchAgents/com.example.editor.plist  \u2014 Stops at next login\n" +
               tail;
    };

    const auto idle = runDryRun();
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(idle.err, "");
    EXPECT_EQ(idle.out, expected("[ok, pre-selected]", "[ok]"));

    // While the editor runs, its bundle and its leftovers wait for it to quit.
    const auto busy = [&] {
        // The object needs a name to live until the lambda ends: the report is finished before its
        // destructor runs, so the editor is running throughout. The lambda also keeps it from
        // outliving this step.
        const OrletTest::BackgroundProgram editor({executable, "30"});
        return runDryRun();
    }();
    EXPECT_EQ(busy.status, 0);
    EXPECT_EQ(busy.out, expected("[Quit Editor first]", "[Quit Editor first]"));

    // The report is read-only, so the same home can serve for a third run, this time with an
    // output that refuses writes.
    const auto full = runDryRun("/dev/full");
    EXPECT_NE(full.status, 0) << "output that cannot be written is a failure";
    EXPECT_NE(full.err.find("could not write"), std::string::npos);
}

} // namespace
