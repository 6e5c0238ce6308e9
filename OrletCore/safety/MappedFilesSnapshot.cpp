/*
 * Collects other processes' mapped files under the caller's time stamp, and judges by that stamp
 * alone whether they are too old.
 */
#include "OrletCore/safety/MappedFilesSnapshot.hpp"

#include "OrletCore/safety/ProcessTableScan.hpp"

#include <optional>

namespace OrletCore {

bool MappedFilesSnapshot::isStale(std::chrono::system_clock::time_point now) const
{
    // Covers a clock set back and the stamp of `empty()`, and leaves only a positive difference to
    // compute below.
    if (now <= takenAt) return false;
    // Both ends may lie anywhere in the clock's range; the unsigned difference never overflows.
    const auto elapsed = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                         static_cast<std::uint64_t>(takenAt.time_since_epoch().count());
    // In the clock's own ticks, the unit `elapsed` is counted in.
    const auto limit = std::chrono::duration_cast<std::chrono::system_clock::duration>(maxAge).count();
    return elapsed > static_cast<std::uint64_t>(limit);
}

MappedFilesSnapshot MappedFilesSnapshot::empty()
{
    return {std::chrono::system_clock::time_point::max(), {}};
}

MappedFilesSnapshot MappedFilesSnapshot::take(std::chrono::system_clock::time_point now, std::int32_t excluding,
                                              const ProcessReader& reader)
{
    // The stamp precedes the walk, so the time spent reading counts towards the snapshot's age.
    MappedFilesSnapshot snapshot{now, {}};
    for (auto& process : ProcessTableScan::filesOfEveryProcess(reader, excluding, &ProcessReader::Process::mappedFiles))
        snapshot.byProcess.push_back({std::move(process.use), std::move(process.files)});
    return snapshot;
}

} // namespace OrletCore
