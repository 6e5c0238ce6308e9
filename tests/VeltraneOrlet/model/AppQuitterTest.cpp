// Polite quitting: which processes may be asked, and live children started from a bundle.

#include "VeltraneOrlet/model/AppQuitter.hpp"

#include "tests/support/AppBundles.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace VeltraneOrlet {
namespace {

using OrletCore::platform::ProcessOwner;
using ::testing::Contains;
using ::testing::Field;
using ::testing::Not;

// Calls the predicate directly, so no process is started or signalled. Every refused row differs
// from the accepted first one in a single field of the process (its pid, its owner or its
// executable), which makes a failing row point at the condition that broke.
TEST(AppQuitter, AsksOnlyOtherProcessesOfTheUserRunningFromTheBundle)
{
    const AppQuitter::Bundle bundle{"/Apps/Tool.app", std::nullopt};
    const std::uint32_t user = 501;
    const std::int32_t self = 40;
    // The owner holds three ids, and rows below make each of them foreign in turn. One id that is
    // not 501 is enough for a refusal, even when the other two match.
    const ProcessOwner mine{user, user, user};
    const std::string executable = "/Apps/Tool.app/Contents/MacOS/Tool";
    struct Case {
        const char* name;
        AppQuitter::Process process;
        bool asked;
    };
    // Pid 0 gets its own row because kill() takes it to mean the caller's whole process group, not
    // one process. The last row guards against a plain prefix test: "/Apps/Tool.app2/..." begins
    // with the characters of "/Apps/Tool.app" but lies outside that folder, so a match has to stop
    // at a path separator.
    const Case cases[] = {
        {"a copy of the user's", {41, mine, executable}, true},
        {"a helper deeper inside", {41, mine, "/Apps/Tool.app/Contents/Helpers/H.app/Contents/MacOS/H"}, true},
        {"this process", {self, mine, executable}, false},
        {"no process", {0, mine, executable}, false},
        {"another user's", {41, ProcessOwner{0, 0, 0}, executable}, false},
        {"run by another user as this one", {41, ProcessOwner{0, user, user}, executable}, false},
        {"acting as another user", {41, ProcessOwner{user, 0, user}, executable}, false},
        {"able to become another user", {41, ProcessOwner{user, user, 0}, executable}, false},
        {"of an owner that cannot be read", {41, std::nullopt, executable}, false},
        {"of an executable that cannot be read", {41, mine, std::nullopt}, false},
        {"from elsewhere", {41, mine, "/usr/bin/Tool"}, false},
        {"from a bundle whose name begins alike", {41, mine, "/Apps/Tool.app2/Contents/MacOS/Tool"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppQuitter::mayAsk(c.process, bundle, user, self), c.asked) << c.name;
}

// Only the bundle folder and a link to it are made. The executable is just a path, so contains()
// must answer for one that is not on the disk.
TEST(AppQuitter, BundlePathsAreComparedStandardised)
{
    OrletTest::TempDir dir;
    const std::string bundle = dir.makeFolder("Apps/Tool.app");
    const std::string executable = bundle + "/Contents/MacOS/Tool";
    // The link is the hard case: its name is not a prefix of the executable's path, so it can
    // match only when Bundle::of resolves it to the folder it leads to. The other spellings differ
    // in slashes, "." and ".." alone.
    for (const std::string& given : {bundle, bundle + "/", bundle + "/./", dir.path() + "/Apps/../Apps//Tool.app",
                                     dir.makeSymlink("Tool link.app", bundle)})
        EXPECT_TRUE(AppQuitter::Bundle::of(given).contains(executable)) << given;
    // A bundle gone from the disk is still compared as given.
    EXPECT_TRUE(AppQuitter::Bundle::of("/gone/./Old.app/").contains("/gone/Old.app/Contents/MacOS/Old"));
    // A path that would take in every program takes in none.
    for (const std::string& everything : {std::string("/"), std::string(""), std::string("."), std::string("//")})
        EXPECT_FALSE(AppQuitter::Bundle::of(everything).contains("/usr/bin/true")) << everything;
}

// A fixture bundle's executable, runnable by every user, in a folder every user may enter.
std::string bundleExecutable(const OrletTest::TempDir& dir, const std::string& bundle)
{
    using std::filesystem::perms;
    // For the temporary folder the exec bits mean the right to pass through it, for the executable
    // the right to run it. The test with a second user depends on both, since its child has
    // already left root when it opens the file.
    const perms everyone = perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    // Adding keeps the bits the owner has; replacing them would take away the owner's right to
    // write, and the executable is written into this folder next.
    std::filesystem::permissions(dir.path(), everyone, std::filesystem::perm_options::add);
    const std::string executable = OrletTest::writeBundleExecutable(dir, bundle, "Sleeper");
    std::filesystem::permissions(executable, everyone, std::filesystem::perm_options::add);
    return executable;
}

// Waits until the program runs `executable` (a starter may exec it a moment later).
bool runs(const OrletTest::BackgroundProgram& program, const std::string& executable)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // A failed read sets the error and returns an empty path, which differs from the
        // executable, so a process that is not readable yet is tried again until the deadline.
        if (std::filesystem::read_symlink("/proc/" + std::to_string(program.pid()) + "/exe", error) == executable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Waits until the program has ended.
bool ends(OrletTest::BackgroundProgram& program, double seconds)
{
    // A duration in double allows fractions of a second, such as the 0.3 used to see that a
    // process survives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (program.running()) {
        // The state is read before the clock, so a program that has ended counts as ended even
        // when the time is up. False means only that it was still running at the deadline.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Covers the whole path with a real child: find it by its bundle, ask it, see it end, then find
// nothing left to ask.
TEST(AppQuitter, AsksARunningCopyToQuitAndItEnds)
{
    OrletTest::TempDir dir;
    const std::string bundle = dir / "Apps/Sleeper.app";
    const std::string executable = bundleExecutable(dir, "Apps/Sleeper.app");
    OrletTest::BackgroundProgram copy({executable, "60"});
    // Without this wait the child might not have reached its executable yet, and the lookups below
    // would miss it.
    ASSERT_TRUE(runs(copy, executable));

    // The extra "/./" shows that the lookup standardises the path it is given, as Bundle::of does.
    EXPECT_THAT(AppQuitter::runningApplications(bundle + "/./"), Contains(OrletCore::ProcessUse{copy.pid(), "Sleeper"}));
    EXPECT_TRUE(AppQuitter::runningApplications(dir.makeFolder("Apps/Other.app")).empty());
    EXPECT_FALSE(AppQuitter::quit(dir / "Apps/Other.app")) << "nothing runs from it: nothing is asked";

    EXPECT_TRUE(AppQuitter::quit(bundle));
    EXPECT_TRUE(ends(copy, 10));
    // This must follow the wait for the end: a copy still shutting down could be found and asked
    // again, and quit() would return true.
    EXPECT_FALSE(AppQuitter::quit(bundle)) << "no copy runs any more";
}

// Root may signal any process, so the kernel would not stop a signal to the other copy here. That
// it lives on is due to the ownership check in AppQuitter alone.
TEST(AppQuitter, NeverSignalsAnotherUsersCopy)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user here";
    OrletTest::TempDir dir;
    const std::string bundle = dir / "Apps/Sleeper.app";
    const std::string executable = bundleExecutable(dir, "Apps/Sleeper.app");
    // setpriv changes the ids and then execs the executable in the same process, so the pid stays
    // while /proc shows setpriv first. That is why runs() has to wait for the path to change.
    OrletTest::BackgroundProgram theirs(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", executable, "60"});
    OrletTest::BackgroundProgram mine({executable, "60"});
    ASSERT_TRUE(runs(theirs, executable) && runs(mine, executable));

    EXPECT_THAT(AppQuitter::runningApplications(bundle), Not(Contains(Field(&OrletCore::ProcessUse::pid, theirs.pid()))));
    EXPECT_TRUE(AppQuitter::quit(bundle));
    EXPECT_TRUE(ends(mine, 10));
    // Checked after `mine` has ended, so the request has been sent by then. The other copy gets
    // 0.3 seconds more in which a stray signal would show.
    EXPECT_FALSE(ends(theirs, 0.3)) << "the other user's copy runs on";
}

} // namespace
} // namespace VeltraneOrlet
