// What the display check costs a windowed start before Qt is made, on displays that answer: an X
// server of the bench's own (Xvfb) and a compositor of its own (weston, headless).
//   XServerConnect       a connection to the X server made, its setup read on a thread of its own
//                        within the deadline, and closed, as the check asks it (while the server
//                        has another client, as a desktop's always has);
//   CompositorRoundTrip  a connection to the compositor made, the display's sync answered, and
//                        closed;
//   CheckOfProcess       the whole check of the process on the X server: the variables, Qt's
//                        platform plugins read from their files, and the connection, which is held
//                        as for Qt and closed afterwards.
// Run with --benchmark_repetitions=N for medians.
#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "tests/support/LocalServers.hpp"
#include "tests/support/TempDir.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <memory>

namespace {
namespace DisplayCheck = VeltraneOrlet::DisplayCheck;

// One X server for the program's benchmarks, with a client of its own that stays.
struct Desktop {
    OrletTest::VirtualXServer server;
    DisplayCheck::XConnection client = DisplayCheck::connectToXServer(server.display()).connection;
};
Desktop& desktop()
{
    static Desktop shared; // stopped as the program ends
    return shared;
}

void XServerConnect(benchmark::State& state)
{
    const std::string& display = desktop().server.display();
    for (auto _ : state)
        if (DisplayCheck::xServerAnswers(display) != DisplayCheck::Answer::answered)
            state.SkipWithError("the X server did not answer");
}
BENCHMARK(XServerConnect)->Unit(benchmark::kMicrosecond);

void CompositorRoundTrip(benchmark::State& state)
{
    const OrletTest::TempDir runtime;
    std::unique_ptr<OrletTest::VirtualCompositor> compositor;
    try {
        compositor = std::make_unique<OrletTest::VirtualCompositor>(runtime.path(), "wayland-0");
    } catch (const std::exception& missing) {
        state.SkipWithError(missing.what());
        return;
    }
    for (auto _ : state)
        if (DisplayCheck::compositorAnswers(compositor->socket()) != DisplayCheck::Answer::answered)
            state.SkipWithError("the compositor did not answer");
}
BENCHMARK(CompositorRoundTrip)->Unit(benchmark::kMicrosecond);

void CheckOfProcess(benchmark::State& state)
{
    ::setenv("DISPLAY", desktop().server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    for (auto _ : state)
        if (DisplayCheck::examineProcess({"VeltraneOrlet"}).verdict.missing) state.SkipWithError("no display");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
BENCHMARK(CheckOfProcess)->Unit(benchmark::kMicrosecond);

} // namespace
