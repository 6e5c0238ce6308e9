// The in-use check against the live process table: as this machine is, with extra child
// processes that each hold many descriptors open, and beside a process whose descriptor keeps
// moving so that it is never read whole; and the kernel's own answer on whether a file is open.

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/OpenElsewhere.hpp"
#include "OrletCore/safety/InUseChecker.hpp"

#include "tests/support/ChildProcess.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace OrletCore;
namespace fs = std::filesystem;

constexpr int descriptorsPerChild = 100;

// A folder with a target file and the files the children hold.
struct Scene {
    OrletTest::TempDir folder;
    std::string target = folder.writeFile("target.bin");
    std::vector<std::string> held;

    Scene()
    {
        for (int i = 0; i < descriptorsPerChild; ++i) held.push_back(folder.writeFile("held-" + std::to_string(i)));
    }
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

// Child processes that each open every held file and wait until the release pipe closes.
class Children {
public:
    explicit Children(int count)
    {
        const Scene& files = scene(); // made once, before any child could make its own
        int release[2];
        if (::pipe2(release, O_CLOEXEC) != 0) std::abort();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                ::close(release[1]);
                for (const std::string& path : files.held) ::open(path.c_str(), O_RDONLY);
                char byte;
                while (::read(release[0], &byte, 1) < 0) {}
                ::_exit(0);
            }
            pids_.push_back(pid);
        }
        ::close(release[0]);
        releaseFd_ = release[1];
        // Let every child open its files before anything is measured.
        for (const pid_t pid : pids_) {
            const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
            for (int tries = 0; tries < 2000; ++tries) {
                std::error_code error;
                auto count = std::distance(fs::directory_iterator(fdFolder, error), fs::directory_iterator());
                if (!error && count >= descriptorsPerChild) break;
                ::usleep(1000);
            }
        }
    }
    ~Children()
    {
        ::close(releaseFd_);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
    int releaseFd_ = -1;
};

void withChildren(int count)
{
    static std::map<int, std::unique_ptr<Children>> alive;
    if (alive.contains(count)) return;
    alive.clear();
    if (count > 0) alive[count] = std::make_unique<Children>(count);
}

void BM_CheckFile(benchmark::State& state)
{
    withChildren(static_cast<int>(state.range(0)));
    const auto stamp = FileStamp::of(scene().target);
    for (auto _ : state) {
        auto report = InUseChecker::check(scene().target, stamp->identity, false, MappedFilesSnapshot::empty(),
                                          PathCanonicalizer::shared());
        benchmark::DoNotOptimize(report);
    }
    state.counters["processes"] = static_cast<double>(ProcessReader::live().allPIDs().size());
}

// A file's check where a child holds it open, which the check finds and names. With BM_CheckFile/0,
// the check of a free file, on the file system of the temporary folder (TMPDIR): one that keeps
// every open on the file's own inode, where the kernel answers (ext4), or an overlay, where the
// table's reads and the snapshot decide.
void BM_CheckHeldFile(benchmark::State& state)
{
    withChildren(0);
    const std::string& file = scene().held.front();
    const OrletTest::Child holder([&] { ::open(file.c_str(), O_RDONLY); });
    const auto stamp = FileStamp::of(file);
    for (auto _ : state) {
        auto report = InUseChecker::check(file, stamp->identity, false, MappedFilesSnapshot::empty(),
                                          PathCanonicalizer::shared());
        if (report.users.size() != 1) state.SkipWithError("the holder was not named");
        benchmark::DoNotOptimize(report);
    }
}

// A file's check with (1) or without (0) a process that holds another file and moves its
// descriptor on it nonstop, from a number between 100 and 150 picked at random each time: the
// check reads it again, alone, as often as it may, and the counter says how often it was then
// counted unchecked.
void BM_CheckFileBesideAChurner(benchmark::State& state)
{
    withChildren(0);
    const auto stamp = FileStamp::of(scene().target);
    std::unique_ptr<OrletTest::MovingHolder> churner;
    if (state.range(0) == 1)
        churner = std::make_unique<OrletTest::MovingHolder>(scene().held.front(),
                                                            OrletTest::MovingHolder::From::between100And150);
    std::int64_t unchecked = 0, checks = 0;
    for (auto _ : state) {
        auto report = InUseChecker::check(scene().target, stamp->identity, false, MappedFilesSnapshot::empty(),
                                          PathCanonicalizer::shared());
        unchecked += report.uncheckedProcesses;
        ++checks;
        benchmark::DoNotOptimize(report);
    }
    state.counters["unchecked"] = checks ? static_cast<double>(unchecked) / static_cast<double>(checks) : 0.0;
}

// The kernel's own answer on whether a file is open elsewhere, the lease asked and given up, on a
// file no one holds (0) and on one a child holds open (1), which the kernel refuses and this
// process then looks for among its own descriptors and mappings. Where the file system may keep
// opens on other files (an overlay), the lease granted on the free file is no answer.
void BM_AskTheKernel(benchmark::State& state)
{
    withChildren(0);
    const std::string& file = state.range(0) == 1 ? scene().held.front() : scene().target;
    std::unique_ptr<OrletTest::Child> holder;
    if (state.range(0) == 1) holder = std::make_unique<OrletTest::Child>([&] { ::open(file.c_str(), O_RDONLY); });
    const auto stamp = FileStamp::of(file);
    struct statfs fileSystem{};
    const bool answers = ::statfs(file.c_str(), &fileSystem) == 0 &&
                         platform::keepsOpensOnTheFile(static_cast<std::int64_t>(fileSystem.f_type));
    const platform::OpenElsewhere expected = state.range(0) == 1 ? platform::OpenElsewhere::open
                                             : answers           ? platform::OpenElsewhere::notOpen
                                                                 : platform::OpenElsewhere::noAnswer;
    for (auto _ : state) {
        const auto answer = platform::isOpenElsewhere(file, stamp->identity.device, stamp->identity.inode);
        if (answer != expected) state.SkipWithError("the kernel gave another answer");
        benchmark::DoNotOptimize(answer);
    }
}

void BM_CheckFolder(benchmark::State& state)
{
    withChildren(static_cast<int>(state.range(0)));
    const auto stamp = FileStamp::of(scene().folder.path());
    for (auto _ : state) {
        auto report = InUseChecker::check(scene().folder.path(), stamp->identity, true, MappedFilesSnapshot::empty(),
                                          PathCanonicalizer::shared());
        benchmark::DoNotOptimize(report);
    }
}

void BM_OpenFileSnapshot(benchmark::State& state)
{
    withChildren(static_cast<int>(state.range(0)));
    std::size_t paths = 0;
    for (auto _ : state) {
        auto table = InUseChecker::openFileSnapshot(::getpid());
        paths = table.byPath.size();
        benchmark::DoNotOptimize(table);
    }
    state.counters["descriptors"] = static_cast<double>(paths);
}

void BM_MappedSnapshot(benchmark::State& state)
{
    withChildren(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto snapshot = MappedFilesSnapshot::take(std::chrono::system_clock::now(), ::getpid());
        benchmark::DoNotOptimize(snapshot);
    }
}

} // namespace

BENCHMARK(BM_CheckFile)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckHeldFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckFileBesideAChurner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AskTheKernel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CheckFolder)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFileSnapshot)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MappedSnapshot)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
