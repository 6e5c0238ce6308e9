// Moves every regular file directly inside a folder to the Trash of the home in $HOME ($XDG_DATA_HOME
// when set) in one trash session with every live operation: measuring, the safety policy, the
// in-use check over the real process table and its mapped-files snapshot, the journal and the
// home Trash. For timing the session side by side with another trash command
// (bench/compare-trash.sh), or for putting the session back right after it, with the journal and
// the Trash as the session left them (bench/full-disk-trash.sh).
//
//   tool_trash_session [--put-back] FOLDER
//   tool_trash_session --put-back-everything
//
// Prints the items moved, the session's milliseconds in all and per item, the per-item share of the
// in-use check, the snapshot and the move, the processor time per item of all the session's
// threads, which a busy machine changes less than the time that passes, and how many descriptor
// listings the in-use checks took and how many descriptors they read, per item, and how many
// processes a pass reads now over how many threads, and what the report says it could not check.
// With --put-back it then puts back every item the session moved, through the session's own
// journal store, and prints how many went back and why the first that did not stayed. With
// --put-back-everything it moves nothing and puts back everything the journal has in the Trash,
// as a later run would, through a store of its own.
// Exits with status 1 when an item did not move or did not go back.
#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/journal/PutBack.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/Scheduling.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessTableScan.hpp"

#include "bench/TimedTrasher.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The processor time of all the process's threads so far, user and system, in milliseconds.
double processorMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
} // namespace

// Puts back, as a later run of the program would, everything the journal says is in the Trash:
// through a journal store of this process's own, which kept no room for it.
int putBackEverything()
{
    OrletBench::SessionTimes times;
    const Trasher trasher = OrletBench::timedTrasher(platform::homeFolder(), times);
    const auto journal = std::make_shared<JournalStore>(JournalStore::defaultURL());
    const PutBack putBack(trasher.policy(), journal, std::make_shared<LiveRestore>());
    std::vector<std::string> sessions;
    for (const JournalEntry& entry : journal->restorable())
        if (std::find(sessions.begin(), sessions.end(), entry.sessionID) == sessions.end())
            sessions.push_back(entry.sessionID);
    std::size_t tried = 0, back = 0;
    bool told = false;
    for (const std::string& session : sessions) {
        for (const PutBackResult& result : putBack.putBackSession(session)) {
            ++tried;
            back += result.restored;
            if ((!result.restored || result.reason) && !std::exchange(told, true))
                std::fprintf(stderr, "first put back refused: %s\n", result.reason.value_or("").c_str());
        }
    }
    std::printf("put back %zu of %zu\n", back, tried);
    return back == tried ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--put-back-everything") return putBackEverything();
    const bool putBackAfter = argc == 3 && std::string(argv[1]) == "--put-back";
    if (argc != 2 && !putBackAfter) {
        std::fprintf(stderr, "usage: tool_trash_session [--put-back] FOLDER | --put-back-everything\n");
        return 2;
    }
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(argv[argc - 1]))
        if (entry.is_regular_file()) paths.push_back(fs::absolute(entry.path()).lexically_normal().string());
    std::sort(paths.begin(), paths.end());

    std::vector<DeletionItem> items;
    std::vector<std::string> ids;
    for (const std::string& path : paths) {
        auto item = OrletBench::itemFor(path);
        if (!item) {
            std::fprintf(stderr, "cannot examine %s\n", path.c_str());
            return 2;
        }
        ids.push_back(item->id);
        items.push_back(std::move(*item));
    }

    OrletBench::SessionTimes times;
    const Trasher trasher = OrletBench::timedTrasher(platform::homeFolder(), times);
    DeletionSession session(trasher);
    session.registerItems(items);

    const ProcessReader::DescriptorReads startReads = ProcessReader::live().descriptorReads();
    const auto start = Clock::now();
    const double startCpuMs = processorMs();
    const DeletionReport report = session.run(ids, {}, [] { return false; });
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double cpuMs = processorMs() - startCpuMs;
    const ProcessReader::DescriptorReads reads = ProcessReader::live().descriptorReads();

    // The processes a pass reads now, and over how many threads it spreads them on the machine
    // as it is, for a bare pass to be run alike.
    const std::size_t processes = ProcessReader::live().processesToRead().size();
    const std::size_t threads = ProcessTableScan::threadsFor(
        processes, static_cast<unsigned>(ProcessTableScan::team().size()), platform::runnableThreads());

    const double n = static_cast<double>(std::max<std::size_t>(report.moved.size(), 1));
    const auto perItemMs = [&](std::int64_t nanos) { return static_cast<double>(nanos) / 1e6 / n; };
    std::printf("moved %zu of %zu: %.1f ms, %.3f ms per item (in use %.3f, snapshot %.3f, move %.3f), processor "
                "%.3f ms per item; %.0f descriptors read per item, in %.0f listings; a pass reads %zu processes on %zu "
                "threads\n",
                report.moved.size(), items.size(), totalMs, totalMs / n, perItemMs(times.inUse), perItemMs(times.snapshot),
                perItemMs(times.move), cpuMs / n, static_cast<double>(reads.descriptors - startReads.descriptors) / n,
                static_cast<double>(reads.listings - startReads.listings) / n, processes, threads);
    if (!report.skipped.empty()) std::fprintf(stderr, "first skip: %s\n", report.skipped[0].reason.c_str());
    if (report.uncheckedProcesses > 0)
        std::printf("could not check %lld processes\n", static_cast<long long>(report.uncheckedProcesses));
    if (report.uncheckedOutsideSandbox) std::printf("could not check the processes outside the sandbox\n");
    bool allBack = true;
    if (putBackAfter) {
        const PutBack putBack(trasher.policy(), trasher.journal(), std::make_shared<LiveRestore>());
        const std::vector<PutBackResult> results = putBack.putBackSession(report.sessionID);
        const auto back = std::count_if(results.begin(), results.end(), [](const PutBackResult& r) { return r.restored; });
        std::printf("put back %td of %zu\n", back, report.moved.size());
        for (const PutBackResult& result : results)
            if (!result.restored || result.reason) {
                std::fprintf(stderr, "first put back refused: %s\n", result.reason.value_or("").c_str());
                break;
            }
        allBack = static_cast<std::size_t>(back) == report.moved.size();
    }
    return report.moved.size() == items.size() && allBack ? 0 : 1;
}
