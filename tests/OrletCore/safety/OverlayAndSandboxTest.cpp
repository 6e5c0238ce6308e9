// The in-use check where plain reads of the process table miss a holder: on an overlay, whose
// programs hold its layers' files, and in a sandbox of its own (a PID namespace other than the
// initial one), outside of which it sees no process. Each runs as root in a process of its own,
// with mounts of its own.

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/deletion/ReportRenderer.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"
#include "tests/support/ChildProcess.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace OrletCore {
namespace {

using OrletTest::Child;
using OrletTest::failedInChild;
using OrletTest::TempDir;

void mapAndClose(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) ::_exit(1);
    ::close(fd);
}

void holdOpen(const std::string& path)
{
    if (::open(path.c_str(), O_RDONLY) < 0) ::_exit(1);
}

// An overlay of its own, in the mounts of the process that makes it: a lower folder, and an
// upper one that takes what is written through the overlay.
struct Overlay {
    TempDir layers;
    const std::string lower = layers.makeFolder("lower"), upper = layers.makeFolder("upper");
    const std::string work = layers.makeFolder("work");

    bool mountAt(const std::string& merged) const { return OrletTest::mountOverlay(lower, upper, work, merged); }
};

bool canMountOverlays()
{
    if (::geteuid() != 0 || !OrletTest::canMakePrivateMounts()) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Overlay overlay;
        ::_exit(OrletTest::enterPrivateMounts() && overlay.mountAt(overlay.layers.makeFolder("merged")) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A holder of a file of the overlay through its layer, by a mapping whose descriptor it closed or
// through the layer's own folder, is found at every check, by the checks of the file and of the
// folder around it, and named. 0 when all is well.
int holdersThroughTheLayers()
{
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    const Overlay overlay;
    overlay.layers.writeFile("lower/lower-only.bin", std::string(8192, 'l'));
    overlay.layers.writeFile("lower/project/old.c", "int old;");
    const std::string merged = overlay.layers.makeFolder("merged");
    if (!overlay.mountAt(merged)) return failedInChild("cannot mount an overlay");
    const std::string written = merged + "/written.bin", lowerOnly = merged + "/lower-only.bin";
    const std::string project = merged + "/project";
    for (const auto& [path, contents] : {std::pair{written, std::string(8192, 'w')}, {project + "/new.c", "int fresh;"}}) {
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (out == nullptr) return failedInChild("cannot write through the overlay");
        std::fputs(contents.c_str(), out);
        std::fclose(out);
    }
    const struct {
        const char* what;
        std::string item;
        bool isDirectory;
        std::function<void()> setup; // in the holder
    } cases[] = {
        {"a file written through the overlay, mapped and its descriptor closed", written, false,
         [&] { mapAndClose(written); }},
        {"a file of the lower layer alone, mapped and its descriptor closed", lowerOnly, false,
         [&] { mapAndClose(lowerOnly); }},
        {"a file written through the overlay, held in the upper folder", written, false,
         [&] { holdOpen(overlay.upper + "/written.bin"); }},
        {"a file written through the overlay, mapped in the upper folder", written, false,
         [&] { mapAndClose(overlay.upper + "/written.bin"); }},
        {"a file of the lower layer alone, held in the lower folder", lowerOnly, false,
         [&] { holdOpen(overlay.lower + "/lower-only.bin"); }},
        {"a folder, a file inside it held in the upper folder", project, true,
         [&] { holdOpen(overlay.upper + "/project/new.c"); }},
        {"a folder, a file inside it held in the lower folder", project, true,
         [&] { holdOpen(overlay.lower + "/project/old.c"); }},
        {"a folder, worked in through the upper folder", project, true,
         [&] {
             if (::chdir((overlay.upper + "/project").c_str()) != 0) ::_exit(1);
         }},
    };
    std::string missed;
    for (const auto& c : cases) {
        const Child holder(c.setup);
        const FileIdentity identity = FileIdentity::of(c.item).value_or(FileIdentity{});
        int named = 0;
        constexpr int checks = 20;
        for (int i = 0; i < checks; ++i) {
            const auto snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
            const InUseReport report =
                InUseChecker::check(c.item, identity, c.isDirectory, snapshot, PathCanonicalizer::shared());
            named += report.users == std::vector<ProcessUse>{holder.use()};
        }
        if (named != checks)
            missed += std::string(c.what) + ": named at " + std::to_string(named) + " of " + std::to_string(checks) + " checks\n";
    }
    return missed.empty() ? 0 : failedInChild(missed);
}

TEST(Overlays, AHolderOfTheLayersFileIsFoundAtEveryCheck)
{
    if (!canMountOverlays()) GTEST_SKIP() << "overlays need root and mounts of their own here";
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the check's threads need a process of their own
    EXPECT_EXIT(::_exit(holdersThroughTheLayers()), ::testing::ExitedWithCode(0), "");
}

// Checked by another user, who may not read a process of root's: a file of that user's that the
// root process holds through the overlay is found open by the kernel, as anywhere, and stays in
// use, naming no one. 0 when all is well.
int aFileHeldThroughTheOverlayByAProcessLeftUnread()
{
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    const Overlay overlay;
    const std::string merged = overlay.layers.makeFolder("merged");
    if (!overlay.mountAt(merged)) return failedInChild("cannot mount an overlay");
    const std::string file = merged + "/theirs.bin";
    if (std::FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
    if (::chown(file.c_str(), 65534, 65534) != 0 || ::chmod(overlay.layers.path().c_str(), 0755) != 0)
        return failedInChild("cannot give the file to another user");
    const Child holder([&] { holdOpen(file); });
    const FileIdentity identity = FileIdentity::of(file).value_or(FileIdentity{});
    const pid_t checker = ::fork();
    if (checker == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(failedInChild("cannot become another user"));
        const InUseReport report =
            InUseChecker::check(file, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
        if (!report.isInUse()) ::_exit(failedInChild("free"));
        if (!report.users.empty()) ::_exit(failedInChild("named " + report.reason()));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(checker, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : failedInChild("the check did not end");
}

TEST(Overlays, AFileHeldThroughTheOverlayByAProcessLeftUnreadIsInUse)
{
    if (!canMountOverlays()) GTEST_SKIP() << "overlays need root and mounts of their own here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(aFileHeldThroughTheOverlayByAProcessLeftUnread()), ::testing::ExitedWithCode(0), "");
}

// A session over a home on an overlay keeps a file another program maps, its descriptor closed,
// and moves the free file beside it. 0 when all is well.
int aSessionOverAHomeOnAnOverlay()
{
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    const Overlay overlay;
    OrletTest::TrasherFixture f; // its home is on the overlay from here on
    if (!overlay.mountAt(f.home.path())) return failedInChild("cannot mount an overlay");
    const std::string mapped = f.file("mapped.bin", std::string(8192, 'm')), free = f.file("free.bin", "f");
    const Child mapper([&] { mapAndClose(mapped); });
    const Trasher live(f.policy(), f.journal, std::make_shared<LiveTrash>());
    const DeletionReport report = live.run({f.item(mapped), f.item(free)}, "SESSION-1", {}, [] { return false; });
    if (OrletTest::pathsOf(report.moved) != std::vector<std::string>{free})
        return failedInChild("moved " + std::to_string(report.moved.size()) + " items");
    if (report.skipped.size() != 1 || report.skipped[0].reason != InUseReport{{mapper.use()}, 0}.reason())
        return failedInChild("the mapped file was not kept as in use by its mapper");
    if (!std::filesystem::exists(mapped)) return failedInChild("the mapped file is gone");
    return 0;
}

TEST(Overlays, ASessionOverAHomeOnAnOverlayKeepsAMappedFileAndMovesAFreeOne)
{
    if (!canMountOverlays()) GTEST_SKIP() << "overlays need root and mounts of their own here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(aSessionOverAHomeOnAnOverlay()), ::testing::ExitedWithCode(0), "");
}

// Run as the first process of a PID namespace of its own, with the process table of that
// namespace mounted: a session over a file and a folder that a process outside holds. The kernel
// still finds the file open, but no process that holds it; the folder, whose holder no read here
// can see, moves, as a process left unchecked keeps nothing from moving, and the report says that
// the processes outside the sandbox could not be checked. 0 when all is well.
int aSessionInASandbox(const OrletTest::TrasherFixture& f, const std::string& file, const std::string& folder)
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return failedInChild("cannot mount the sandbox's process table");
    const InUseReport folderReport = InUseChecker::check(folder, FileIdentity::of(folder).value_or(FileIdentity{}),
                                                         true, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
    if (folderReport.isInUse()) return failedInChild("a holder outside the sandbox was seen");
    if (!folderReport.uncheckedOutsideSandbox) return failedInChild("the check of the folder says it saw every process");

    const Trasher live(f.policy(), f.journal, std::make_shared<LiveTrash>());
    const DeletionReport report = live.run({f.item(file), f.item(folder)}, "SESSION-1", {}, [] { return false; });
    if (OrletTest::pathsOf(report.moved) != std::vector<std::string>{folder}) return failedInChild("the folder did not move alone");
    const std::string outside = "outside this program's sandbox";
    if (report.skipped.size() != 1 || !report.skipped[0].reason.starts_with(InUseReport::openElsewhereReason) ||
        report.skipped[0].reason.find(outside) == std::string::npos)
        return failedInChild("the held file was not kept as open elsewhere, unchecked outside: " +
                             (report.skipped.empty() ? std::string() : report.skipped[0].reason));
    if (!report.uncheckedOutsideSandbox) return failedInChild("the report says every process was checked");
    if (ReportRenderer::markdown(report).find(outside) == std::string::npos)
        return failedInChild("the rendered report does not say so");
    return 0;
}

// Holds the file and a file inside the folder open in a process here, then runs the session in a
// sandbox of its own.
int aSessionInASandboxBesideAHolderOutside()
{
    const OrletTest::TrasherFixture f;
    const std::string file = f.file("held.bin"), folder = f.home.makeFolder("Documents/project");
    const std::string inside = f.file("project/inside.bin");
    const Child holder([&] {
        holdOpen(file);
        holdOpen(inside);
    });
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) return failedInChild("no PID namespace of its own");
    const pid_t first = ::fork(); // the namespace's first process
    if (first < 0) return failedInChild("fork");
    if (first == 0) ::_exit(aSessionInASandbox(f, file, folder));
    int status = 0;
    ::waitpid(first, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : failedInChild("the sandbox's process did not end");
}

TEST(Sandboxes, ACheckInAPidNamespaceOfItsOwnSaysThatProcessesOutsideWentUnchecked)
{
    if (::geteuid() != 0 || !OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "a PID namespace of its own needs root here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(aSessionInASandboxBesideAHolderOutside()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace OrletCore
