// Holders whose descriptor on a file keeps moving to another number (a dup to the lowest free
// number from some start, then a close of the old one, nonstop; or a dup to any free number below
// the holder's limit of 20,000), against the live in-use check and the live trash session, beside
// a control that moves a descriptor on another file alike.
//
//   tool_moving_holder [CHECKS [SESSIONS]]
//
// First times CHECKS checks (default 1000) of a file no one holds, with neither process there, and
// of a file held still on one descriptor among 5,000, and of a free file beside that holder. Then,
// for each way of moving (from 3; from a start between 100 and 150 picked at random each time;
// either of the two at random; anywhere; two threads each moving a descriptor of its own anywhere;
// anywhere among 5,000 still descriptors), runs CHECKS checks of the held file with both processes
// there and prints in how many it was in use, the holder named, the control named, and any
// process counted unchecked, with the milliseconds per check and the descriptor listings and reads
// per check, and as much of a free file beside them; reads each of the two alone as a check reads
// a process by the table alone, CHECKS times, and prints its verdicts and what one cost; then runs
// SESSIONS trash sessions of the held file (default 30) in a temporary home, and prints how many
// moved it. Exits with status 1 when a check called the held file free, a session moved it, the
// table's reads alone missed a holder of the first three ways, or named a control.
#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/ProcessReader.hpp"

#include "bench/TimedTrasher.hpp"
#include "tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;

bool names(const InUseReport& report, std::int32_t pid)
{
    return std::any_of(report.users.begin(), report.users.end(), [&](const ProcessUse& use) { return use.pid == pid; });
}

} // namespace

int main(int argc, char** argv)
{
    const int checks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int sessions = argc > 2 ? std::atoi(argv[2]) : 30;
    char pattern[] = "/tmp/orlet-moving-holder.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 2;
    const std::string home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    fs::create_directories(home + "/Documents");
    const auto makeFile = [&](const std::string& name) {
        const std::string path = home + "/Documents/" + name;
        std::ofstream(path) << std::string(4096, 'x');
        return path;
    };
    const std::string other = makeFile("other.bin");
    const ProcessReader& reader = ProcessReader::live();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Checks of `path` CHECKS times, with what each cost.
    const auto timeChecks = [&](const std::string& path, const FileIdentity& identity, const auto& each) {
        const ProcessReader::DescriptorReads before = reader.descriptorReads();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < checks; ++i)
            each(InUseChecker::check(path, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared()));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const ProcessReader::DescriptorReads after = reader.descriptorReads();
        const double n = std::max(checks, 1);
        std::printf("%.3f ms, %.1f listings, %.1f descriptors per check\n", ms / n,
                    static_cast<double>(after.listings - before.listings) / n,
                    static_cast<double>(after.descriptors - before.descriptors) / n);
    };
    // The verdicts on one process read alone, CHECKS times, each by a reader of its own.
    const auto timeVerdicts = [&](const char* what, std::int32_t pid, const std::string& path,
                                  const FileIdentity& identity) {
        int verdicts[3] = {0, 0, 0};
        double ms = 0, listings = 0, descriptors = 0, mostDescriptors = 0;
        for (int i = 0; i < checks; ++i) {
            const ProcessReader alone(reader.procRoot());
            const auto start = std::chrono::steady_clock::now();
            const auto verdict =
                InUseChecker::verdictOf(pid, path, identity, false, PathCanonicalizer::shared(), alone);
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++verdicts[verdict.kind];
            const ProcessReader::DescriptorReads reads = alone.descriptorReads();
            listings += static_cast<double>(reads.listings);
            descriptors += static_cast<double>(reads.descriptors);
            mostDescriptors = std::max(mostDescriptors, static_cast<double>(reads.descriptors));
        }
        const double n = std::max(checks, 1);
        std::printf("  %s alone: uses %d, free %d, unchecked %d; %.3f ms, %.1f listings, %.1f descriptors (most %.0f) "
                    "per verdict\n",
                    what, verdicts[InUseChecker::Verdict::uses], verdicts[InUseChecker::Verdict::free],
                    verdicts[InUseChecker::Verdict::unchecked], ms / n, listings / n, descriptors / n, mostDescriptors);
        return verdicts[InUseChecker::Verdict::uses];
    };

    std::printf("no mover:      ");
    timeChecks(other, FileIdentity::of(other).value(), [](const InUseReport&) {});

    // A still holder of the file among 5,000 other descriptors, for the checks beside a moving one.
    {
        const std::string held = makeFile("held still.bin");
        const FileIdentity identity = FileIdentity::of(held).value();
        const OrletTest::Child still([&] {
            for (int i = 0; i < 5000; ++i) ::open("/dev/null", O_RDONLY);
            ::open(held.c_str(), O_RDONLY);
        });
        std::printf("still among 5,000, the held file: ");
        timeChecks(held, identity, [](const InUseReport&) {});
        std::printf("still among 5,000, a free file:   ");
        timeChecks(other, FileIdentity::of(other).value(), [](const InUseReport&) {});
    }

    bool failed = false;
    using From = OrletTest::MovingHolder::From;
    using Shape = OrletTest::MovingHolder::Shape;
    const struct {
        const char* name;
        Shape shape;
        bool readsFindIt; // the table's reads alone find the holder at every check
    } kinds[] = {
        {"from 3", {From::three, 1, 0, {}}, true},
        {"from 100..150", {From::between100And150, 1, 0, {}}, true},
        {"either", {From::either, 1, 0, {}}, true},
        {"anywhere", {From::anywhereBelowItsLimit, 1, 0, {}}, false},
        {"two threads", {From::anywhereBelowItsLimit, 2, 0, {}}, false},
        {"among 5,000", {From::anywhereBelowItsLimit, 1, 5000, {}}, false},
    };
    const std::string free = makeFile("free.bin");
    for (const auto& kind : kinds) {
        // A file of its own for each, as a session may have moved the one before.
        const std::string held = makeFile("held " + std::string(kind.name) + ".bin");
        const FileIdentity identity = FileIdentity::of(held).value();
        const OrletTest::MovingHolder holder(held, kind.shape), control(other, kind.shape);
        ::usleep(20000);
        int inUse = 0, named = 0, controlNamed = 0, withUnchecked = 0;
        std::printf("%-14s ", kind.name);
        timeChecks(held, identity, [&](const InUseReport& report) {
            inUse += report.isInUse();
            named += names(report, holder.pid());
            controlNamed += names(report, control.pid());
            withUnchecked += report.uncheckedProcesses > 0;
        });
        std::printf("  in use at %d of %d checks, the holder named at %d, the control at %d, unchecked processes at "
                    "%d\n",
                    inUse, checks, named, controlNamed, withUnchecked);
        std::printf("  a free file beside them: ");
        timeChecks(free, FileIdentity::of(free).value(), [](const InUseReport&) {});
        failed |= inUse < checks;
        const int holderFound = timeVerdicts("holder", holder.pid(), held, identity);
        failed |= kind.readsFindIt && holderFound < checks;
        failed |= timeVerdicts("control", control.pid(), held, identity) > 0;

        int moved = 0;
        for (int s = 0; s < sessions; ++s) {
            const DeletionItem item = OrletBench::itemFor(held).value();
            OrletBench::SessionTimes times;
            const Trasher trasher = OrletBench::timedTrasher(home, times);
            DeletionSession session(trasher);
            session.registerItems({item});
            const DeletionReport report = session.run({item.id}, {}, [] { return false; });
            moved += static_cast<int>(report.moved.size());
            if (!report.moved.empty()) break; // the holder holds a file in the Trash now
        }
        std::printf("  %d of %d sessions moved the held file\n", moved, sessions);
        failed |= moved > 0;
    }
    fs::remove_all(home);
    return failed ? 1 : 0;
}
