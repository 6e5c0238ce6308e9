// The processes running from a bundle, read from a fake process table and from the real one.

#include "OrletCore/uninstall/UninstallPlan.hpp"

#include "tests/support/AppBundles.hpp"
#include "tests/support/FakeProcTree.hpp"
#include "tests/support/RunProgram.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace OrletCore {
namespace {

using OrletTest::TempDir;
using ::testing::Contains;

TEST(ProcessesRunning, ExecutablesInsideTheBundleInEitherForm)
{
    TempDir dir;
    const std::string bundle = dir.makeFolder("Apps/Tool.app");
    const std::string link = dir.makeSymlink("Tool link.app", bundle);
    OrletTest::FakeProcTree proc(dir);
    // The data volume's form of the fixture's top folder maps back to it.
    const std::string top = bundle.substr(0, bundle.find('/', 1));
    // The table line pairs a top folder with its name on the data volume, without the leading
    // slash. For a bundle under /tmp it reads /tmp, a tab, tmp, so the prefixed path of process 11
    // maps back to the bundle.
    const PathCanonicalizer firmlinks(top + "\t" + top.substr(1) + "\n");

    // Passing no executable leaves the process in the table without one; process 13 must then be
    // skipped and not end the search.
    const auto add = [&](std::int32_t pid, std::string_view name, const std::optional<std::string>& executable) {
        proc.addProcess(pid, name);
        if (executable) proc.setExecutable(pid, *executable);
    };
    add(10, "Tool", bundle + "/Contents/MacOS/Tool");
    add(11, "Helper", std::string(PathCanonicalizer::dataVolumePrefix) + bundle + "/Contents/Helpers/Helper");
    add(12, "Neighbour", bundle + "2/Contents/MacOS/Neighbour"); // a text prefix is not inside
    add(13, "Nothing", std::nullopt);
    add(14, "Unnamed", bundle);
    // With its comm file gone, the process has no name to read and is reported as "pid 14". Its
    // executable is the bundle path itself, which counts as inside.
    std::filesystem::remove(proc.processFolder(14) + "/comm");
    add(15, "Elsewhere", "/usr/bin/true");
    add(16, "Gone", "/gone/Old.app/Contents/MacOS/Old");

    // The order matters in this comparison, and it ascends by process number.
    const std::vector<ProcessUse> expected = {{10, "Tool"}, {11, "Helper"}, {14, "pid 14"}};
    EXPECT_EQ(UninstallPlan::processesRunning(bundle, proc.reader(), firmlinks), expected);
    EXPECT_EQ(UninstallPlan::processesRunning(link, proc.reader(), firmlinks), expected) << "through its real path";
    EXPECT_EQ(UninstallPlan::processesRunning(bundle + "/", proc.reader(), firmlinks), expected);
    // A bundle that no longer resolves is compared as given.
    EXPECT_EQ(UninstallPlan::processesRunning("/gone/Old.app", proc.reader(), firmlinks),
              (std::vector<ProcessUse>{{16, "Gone"}}));
    // A process folder that is missing reads as no processes at all.
    EXPECT_TRUE(UninstallPlan::processesRunning(bundle, OrletCore::ProcessReader(dir / "no-proc"), firmlinks).empty());
}

TEST(ProcessesRunning, FindsARealChildStartedFromTheBundle)
{
    TempDir dir;
    const std::string bundle = dir.makeFolder("Apps/Sleeper.app");
    // The child must outlive both queries below, so it is held in a variable for the whole test.
    const OrletTest::BackgroundProgram sleeper({OrletTest::writeBundleExecutable(dir, "Apps/Sleeper.app", "Sleeper"), "30"});
    const std::int32_t pid = sleeper.pid();

    // Without a reader or canonicalizer argument the call uses its defaults, which see the real
    // process table.
    const auto running = UninstallPlan::processesRunning(bundle);
    const auto elsewhere = UninstallPlan::processesRunning(dir.makeFolder("Apps/Other.app"));

    EXPECT_THAT(running, Contains(ProcessUse{pid, "Sleeper"}));
    // The exact count shows that unrelated processes of the machine are not picked up.
    EXPECT_EQ(running.size(), 1u);
    EXPECT_TRUE(elsewhere.empty());
}

} // namespace
} // namespace OrletCore
