// What the display check costs a windowed start before Qt is made, on displays that answer: an X
// server of the bench's own (Xvfb) and a socket that listens where a compositor's would.
//   XServerConnect     a connection to the X server made and closed, as the check asks it (while
//                      the server has another client, as a desktop's always has);
//   CompositorConnect  a connection to the listening socket made and closed;
//   CheckOfProcess     the whole check of the process on the X server: the variables, Qt's
//                      platform plugins read from their files, and the connection, which is held
//                      as for Qt and closed afterwards.
// Run with --benchmark_repetitions=N for medians.
#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "tests/support/LocalServers.hpp"
#include "tests/support/TempDir.hpp"

#include "OrletCore/platform/SocketPath.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {
namespace DisplayCheck = VeltraneOrlet::DisplayCheck;

// One X server for the program's benchmarks, with a client of its own that stays.
struct Desktop {
    OrletTest::VirtualXServer server;
    DisplayCheck::XConnection client = DisplayCheck::connectToXServer(server.display());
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
        if (!DisplayCheck::xServerAnswers(display)) state.SkipWithError("the X server did not answer");
}
BENCHMARK(XServerConnect)->Unit(benchmark::kMicrosecond);

void CompositorConnect(benchmark::State& state)
{
    const OrletTest::TempDir runtime;
    OrletTest::ListeningSocket compositor(runtime / "wayland-0");
    const std::string socket = runtime / "wayland-0";
    for (auto _ : state) {
        if (!OrletCore::platform::listensAt(socket)) state.SkipWithError("the socket did not answer");
        state.PauseTiming();
        compositor.dropWaiting();
        state.ResumeTiming();
    }
}
BENCHMARK(CompositorConnect)->Unit(benchmark::kMicrosecond);

void CheckOfProcess(benchmark::State& state)
{
    ::setenv("DISPLAY", desktop().server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    for (auto _ : state) {
        DisplayCheck::XConnection held;
        if (DisplayCheck::missingDisplayOfProcess({"VeltraneOrlet"}, held)) state.SkipWithError("no display");
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
BENCHMARK(CheckOfProcess)->Unit(benchmark::kMicrosecond);

} // namespace
