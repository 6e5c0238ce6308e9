// What finding one application's leftovers costs with 300 applications installed and 5,000
// entries in the Library folders (the leftovers dry run and every uninstall plan pay it), and
// what the dry run's matching of all 300 costs. Works in a temporary home folder of its own.
#include "OrletCore/uninstall/LeftoverMatcher.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;

constexpr int appCount = 300;
constexpr int entryCount = 5'000;

std::string identifierOf(int k)
{
    return "com.vendor" + std::to_string(k % 40) + ".app" + std::to_string(k);
}

// 300 applications from 40 vendors, each with a group; 5,000 Library entries spread over the
// leftover folders: most belong to one of the applications (a few to two, by a companion's
// longer identifier), the rest to nobody.
struct BenchLibrary {
    std::string root, home, system;
    std::vector<InstalledApp> apps;

    BenchLibrary()
    {
        std::string pattern = (fs::temp_directory_path() / "orlet-bench-XXXXXX").string();
        root = fs::canonical(::mkdtemp(pattern.data())).string();
        home = root + "/home";
        system = root + "/system";
        for (int k = 0; k < appCount; ++k) {
            InstalledApp app;
            app.path = "/Applications/App" + std::to_string(k) + ".app";
            app.name = "App " + std::to_string(k);
            app.bundleID = identifierOf(k);
            app.status = InstalledApp::Status::removable;
            app.appGroups = {"group.com.vendor" + std::to_string(k % 40)};
            apps.push_back(std::move(app));
        }
        const auto& folders = LeftoverMatcher::userFolders;
        for (const auto folder : folders) fs::create_directories(home + "/Library/" + std::string(folder));
        for (int e = 0; e < entryCount; ++e) {
            const std::string folder(folders[static_cast<std::size_t>(e) % folders.size()]);
            const int owner = e % (appCount + 60);
            std::string name;
            if (folder == "Group Containers") name = "group.com.vendor" + std::to_string(e % 50) + "." + std::to_string(e);
            else if (owner >= appCount) name = "org.nobody.tool" + std::to_string(e);
            else if (e % 7 == 0) name = identifierOf(owner) + ".helper" + std::to_string(e) + ".plist";
            else name = identifierOf(owner) + "." + std::to_string(e) + ".plist";
            std::ofstream(home + "/Library/" + folder + "/" + name) << "x";
        }
    }
    ~BenchLibrary() { fs::remove_all(root); }
};

const BenchLibrary& library()
{
    static const BenchLibrary shared;
    return shared;
}

void leftoversOfOneApplication(benchmark::State& state)
{
    const BenchLibrary& lib = library();
    const LeftoverMatcher matcher(lib.home, lib.system);
    const std::vector<InstalledApp> others(lib.apps.begin() + 1, lib.apps.end());
    std::size_t found = 0;
    for (auto _ : state) {
        const auto leftovers = matcher.leftovers(lib.apps.front(), others);
        found = leftovers.size();
        benchmark::DoNotOptimize(leftovers.data());
    }
    state.counters["leftovers"] = static_cast<double>(found);
}
BENCHMARK(leftoversOfOneApplication)->Unit(benchmark::kMillisecond);

// The dry run's pass: every application against all the others.
void leftoversOfEveryApplication(benchmark::State& state)
{
    const BenchLibrary& lib = library();
    const LeftoverMatcher matcher(lib.home, lib.system);
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& app : lib.apps) found += matcher.leftovers(app, lib.apps).size();
    }
    state.counters["leftovers"] = static_cast<double>(found);
}
BENCHMARK(leftoversOfEveryApplication)->Unit(benchmark::kMillisecond);

} // namespace
