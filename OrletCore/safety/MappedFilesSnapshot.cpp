#include "OrletCore/safety/MappedFilesSnapshot.hpp"

#include "OrletCore/safety/ProcessTableScan.hpp"

#include <optional>

namespace OrletCore {

bool MappedFilesSnapshot::isStale(std::chrono::system_clock::time_point now) const
{
    if (now <= takenAt) return false;
    // Both ends may lie anywhere in the clock's range; the unsigned difference never overflows.
    const auto elapsed = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                         static_cast<std::uint64_t>(takenAt.time_since_epoch().count());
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
    const std::vector<std::int32_t> pids = reader.allPIDs();
    std::vector<std::optional<Entry>> found(pids.size());
    ProcessTableScan::forEachIndex(pids.size(), [&](std::size_t i) {
        if (pids[i] == excluding) return;
        auto files = reader.mappedFiles(pids[i]);
        if (!files || files->empty()) return;
        found[i] = Entry{ProcessTableScan::useOf(reader, pids[i]), std::move(*files)};
    });

    MappedFilesSnapshot snapshot{now, {}};
    for (auto& entry : found)
        if (entry) snapshot.byProcess.push_back(std::move(*entry));
    return snapshot;
}

} // namespace OrletCore
