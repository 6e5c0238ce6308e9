// Trash sessions of many small files beside busy neighbours, in turns in one run: beside none,
// beside 200 sleeping processes that hold 40 files each, and beside those and 4 processes that
// open and close other files nonstop, as builds, indexers and watchers do. Then checks of a free
// file beside 15 processes that open and close sockets nonstop.
//
//   tool_busy_neighbours [ITEMS [ROUNDS]]
//
// For each round (default 3) and each of the three, moves ITEMS files (default 300) to the Trash of
// a temporary home in one live session and prints its milliseconds per item (and the in-use
// check's and the snapshot's), the descriptor listings and descriptors read per item, and how many
// processes its report could not check; then the medians of each and their ratios. SLEEPERS and
// OPENERS in the environment change the number of each. Last, 100 checks of a free file beside no
// socket openers and beside 15: how many processes each counted unchecked, and what one cost. It
// starts its children itself (so that it builds against any version of the library) and ends them.
#include "OrletCore/deletion/DeletionSession.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/ProcessReader.hpp"

#include "bench/TimedTrasher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;

// Children that run `body` until they are ended, or their parent ends.
class Children {
public:
    Children(int count, const std::function<void()>& body)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                body();
                ::_exit(0);
            }
            pids_.push_back(pid);
        }
        ::usleep(200000); // until they all run
    }
    ~Children()
    {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

private:
    std::vector<pid_t> pids_;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Round {
    double msPerItem = 0, inUseMsPerItem = 0, snapshotMsPerItem = 0, listingsPerItem = 0, descriptorsPerItem = 0;
    std::int64_t unchecked = 0;
    std::size_t moved = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int itemCount = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int sleeperCount = std::getenv("SLEEPERS") ? std::atoi(std::getenv("SLEEPERS")) : 200;
    const int openerCount = std::getenv("OPENERS") ? std::atoi(std::getenv("OPENERS")) : 4;
    char pattern[] = "/tmp/orlet-busy-neighbours.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 2;
    const std::string home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    const auto makeFile = [](const std::string& path) { std::ofstream(path) << std::string(100, 'x'); };
    fs::create_directories(home + "/held");
    std::vector<std::string> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(home + "/held/" + std::to_string(i));
        makeFile(held.back());
    }
    const std::string worked = home + "/held/worked-on";
    makeFile(worked);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const ProcessReader& reader = ProcessReader::live();

    const auto session = [&](int round, bool busy) {
        const std::string folder = home + "/Documents/session-" + std::to_string(round) + (busy ? "-busy" : "-quiet");
        fs::create_directories(folder);
        std::vector<DeletionItem> items;
        std::vector<std::string> ids;
        for (int i = 0; i < itemCount; ++i) {
            const std::string path = folder + "/item-" + std::to_string(i) + ".txt";
            makeFile(path);
            items.push_back(OrletBench::itemFor(path).value());
            ids.push_back(items.back().id);
        }
        OrletBench::SessionTimes times;
        const Trasher trasher = OrletBench::timedTrasher(home, times);
        DeletionSession deletion(trasher);
        deletion.registerItems(items);
        const ProcessReader::DescriptorReads before = reader.descriptorReads();
        const auto start = std::chrono::steady_clock::now();
        const DeletionReport report = deletion.run(ids, {}, [] { return false; });
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const ProcessReader::DescriptorReads after = reader.descriptorReads();
        const double n = itemCount;
        return Round{ms / n, static_cast<double>(times.inUse) / 1e6 / n, static_cast<double>(times.snapshot) / 1e6 / n,
                     static_cast<double>(after.listings - before.listings) / n,
                     static_cast<double>(after.descriptors - before.descriptors) / n, report.uncheckedProcesses,
                     report.moved.size()};
    };

    // Each round runs a session beside no neighbours, beside the sleepers, and beside the sleepers
    // and the openers.
    const char* names[] = {"none", "sleepers", "both"};
    std::vector<double> ms[3], listings[3];
    const auto record = [&](int round, int arm, const Round& r) {
        std::printf("round %d %-9s moved %zu: %.3f ms (in use %.3f, snapshot %.3f), %.2f listings, %.1f "
                    "descriptors per item; report's unchecked %lld\n",
                    round + 1, names[arm], r.moved, r.msPerItem, r.inUseMsPerItem, r.snapshotMsPerItem,
                    r.listingsPerItem, r.descriptorsPerItem, static_cast<long long>(r.unchecked));
        ms[arm].push_back(r.msPerItem);
        listings[arm].push_back(r.listingsPerItem);
    };
    for (int round = 0; round < rounds; ++round) {
        record(round, 0, session(round * 3, false));
        const Children sleepers(sleeperCount, [&] {
            for (const std::string& path : held) ::open(path.c_str(), O_RDONLY);
            for (;;) ::pause();
        });
        record(round, 1, session(round * 3 + 1, true));
        const Children openers(openerCount, [&] {
            for (;;) ::close(::open(worked.c_str(), O_RDONLY));
        });
        record(round, 2, session(round * 3 + 2, true));
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : (a > 0 ? 99.0 : 1.0); };
    double medianMs[3], medianListings[3];
    for (int arm = 0; arm < 3; ++arm) {
        medianMs[arm] = median(ms[arm]);
        medianListings[arm] = median(listings[arm]);
        std::printf("median beside %-9s %.3f ms and %.2f listings per item\n", names[arm], medianMs[arm],
                    medianListings[arm]);
    }
    std::printf("the openers beside the sleepers: %.2fx the time and %.2fx the listings of the sleepers alone; both: "
                "%.2fx the time of none\n",
                ratio(medianMs[2], medianMs[1]), ratio(medianListings[2], medianListings[1]),
                ratio(medianMs[2], medianMs[0]));

    // Checks of a free file beside processes that open and close sockets nonstop.
    const std::string free = home + "/held/free";
    makeFile(free);
    const FileIdentity identity = FileIdentity::of(free).value();
    const auto checks = [&](const char* beside) {
        double unchecked = 0;
        int inUse = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            const InUseReport report =
                InUseChecker::check(free, identity, false, MappedFilesSnapshot::empty(), PathCanonicalizer::shared());
            unchecked += static_cast<double>(report.uncheckedProcesses);
            inUse += report.isInUse();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("checks of a free file beside %s: %.2f processes unchecked per check, in use at %d of 100; %.3f ms "
                    "per check\n",
                    beside, unchecked / 100, inUse, ms / 100);
    };
    checks("no socket openers");
    {
        const Children sockets(15, [] {
            for (;;) ::close(::socket(AF_UNIX, SOCK_STREAM, 0));
        });
        checks("15 socket openers");
    }
    fs::remove_all(home);
    return 0;
}
