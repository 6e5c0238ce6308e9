/*
 * Checks by a table of cases how many threads a pass over the process table gets, from the number
 * of processes, the processors and the load.
 */
#include "OrletCore/safety/ProcessTableScan.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {
using namespace OrletCore;

TEST(ProcessTableScan, APassSpreadsOnlyWhereThatPaysForItsThreads)
{
    using ProcessTableScan::processesPerThread;
    using ProcessTableScan::spreadFrom;
    using ProcessTableScan::spreadOnBusyFrom;
    const struct {
        const char* name;
        std::size_t processes;
        // The caller is not counted as load: of 16 processors, 8 runnable leave 7 busy, under
        // half, while 9 leave 8, which is half and lowers the size from which a pass spreads.
        std::optional<unsigned> runnable; // the caller among them
        std::size_t threads;
    } cases[] = {
        {"a small table on an idle machine stays on the caller", spreadFrom - 1, 1u, 1},
        {"a larger one spreads, over two threads at least", spreadFrom, 1u, 2},
        {"a thread per share", 4 * processesPerThread, 1u, 4},
        {"one of a share more", 5 * processesPerThread + 1, 1u, 6},
        {"never more threads than processors", 100 * processesPerThread, 1u, 16},
        {"a machine whose load is not known counts as idle", spreadFrom - 1, std::nullopt, 1},
        {"fewer than half the processors busy", spreadFrom - 1, 8u, 1},
        {"half of them busy: a small table spreads, over two threads at least", spreadOnBusyFrom, 9u, 2},
        {"every processor busy", 3 * processesPerThread, 40u, 3},
        {"too small to spread even then", spreadOnBusyFrom - 1, 40u, 1},
    };
    // With 16 processors, shares round up: five full shares and one process more take 6 threads,
    // and a hundred shares stop at 16.
    for (const auto& c : cases) EXPECT_EQ(ProcessTableScan::threadsFor(c.processes, 16, c.runnable), c.threads) << c.name;
}

} // namespace
