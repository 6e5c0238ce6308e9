#pragma once

#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessUse.hpp"

#include <chrono>
#include <cstdint>
#include <vector>

namespace OrletCore {

// The memory-mapped files of every other process at one moment. Reading every region of every
// process is the costly part of an in-use check, so one snapshot serves the checks of a short
// while. An immutable value.
struct MappedFilesSnapshot {
    struct Entry {
        ProcessUse use;
        std::vector<ProcessReader::VnodeRef> files;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::chrono::system_clock::time_point takenAt;
    std::vector<Entry> byProcess; // processes with at least one mapped file, in process-list order

    static constexpr std::chrono::milliseconds maxAge{10'000};

    // True when `now` lies more than `maxAge` after `takenAt`; exactly `maxAge` is not stale.
    bool isStale(std::chrono::system_clock::time_point now) const;

    // No processes, taken at the end of time, so never stale.
    static MappedFilesSnapshot empty();

    // Every process's mapped files except `excluding`'s. Processes whose regions cannot be read, or
    // that map no file, are left out.
    static MappedFilesSnapshot take(std::chrono::system_clock::time_point now, std::int32_t excluding,
                                    const ProcessReader& reader = ProcessReader::live());
};

} // namespace OrletCore
