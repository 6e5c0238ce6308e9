// What one safety check costs for an item deep in the home folder (the trasher pays it for every
// item right before the move, the finders for every row they list), and what building the policy
// costs at start. Works in a temporary home folder of its own.
#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"

#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
using namespace OrletCore;
namespace fs = std::filesystem;

struct BenchHome {
    OrletTest::TempDir root;
    std::string home = root / "home";
    std::string deepFile;
    BenchHome()
    {
        std::string folder = home + "/Documents";
        for (int level = 0; level < 12; ++level) folder += "/level" + std::to_string(level);
        fs::create_directories(folder);
        for (const char* place : {".ssh", "Pictures", ".local/share/Trash/files", ".config/chromium"})
            fs::create_directories(home + "/" + place);
        deepFile = folder + "/file.bin";
        std::ofstream(deepFile) << "x";
    }
    SafetyPolicy policy() const
    {
        return SafetyPolicy({.home = home, .canonicalizer = PathCanonicalizer(""), .dataHome = home + "/.local/share"});
    }
};

void checkDeepFile(benchmark::State& state)
{
    const BenchHome h;
    const SafetyPolicy policy = h.policy();
    const auto stamp = FileStamp::of(h.deepFile);
    for (auto _ : state) benchmark::DoNotOptimize(policy.check(h.deepFile, AllowedRoot::homeItem, stamp));
}
BENCHMARK(checkDeepFile);

void buildPolicy(benchmark::State& state)
{
    const BenchHome h;
    for (auto _ : state) benchmark::DoNotOptimize(h.policy());
}
BENCHMARK(buildPolicy);

} // namespace
