#pragma once

// What the tests' smoke run of the benchmarks changes (bench/smoke-run.sh sets ORLET_BENCH_SMOKE):
// a benchmark that fixes its own iterations or time runs once instead.

#include <cstdlib>

namespace OrletBench {

inline bool smokeRun()
{
    static const bool smoke = std::getenv("ORLET_BENCH_SMOKE") != nullptr;
    return smoke;
}

// The iterations a benchmark asks for, or one in a smoke run.
inline int iterations(int asked)
{
    return smokeRun() ? 1 : asked;
}

// The least time a benchmark asks to run for, in seconds, or as little as one iteration takes.
inline double minTime(double asked)
{
    return smokeRun() ? 1e-9 : asked;
}

} // namespace OrletBench
