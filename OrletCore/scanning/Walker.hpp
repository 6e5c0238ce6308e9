#pragma once

#include "OrletCore/platform/DirectorySource.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/ScanProgress.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {

// Walks a folder, or a volume's root folder, into a finalised file tree with a pool of worker
// threads ("orlet.walker.N"). It never follows symbolic links, never leaves the root's device and
// never enters a cloud placeholder; every problem on the way becomes a counter or a node flag.
struct Walker {
    struct Result {
        FileTree tree;
        bool cancelled = false; // the cancellation was set when the walk ended; the tree is partial
    };
    using Progress = std::function<void(const ScanProgress&)>;

    // Blocks until the walk is done. `progress`, when given, is called on the calling thread at
    // least once per `progressInterval` seconds, whenever a worker finishes a folder while the
    // caller waits, and once more with the final counts.
    static Result walk(const std::string& root, std::optional<std::int64_t> workers,
                       const ScanCancellation& cancellation, double progressInterval, const Progress& progress,
                       const platform::DirectorySource& source = platform::DirectorySource::live());

    // The workers a walk uses: the given count but at least 1, or without one the processors
    // minus 2, but at least 2.
    static std::int64_t workerCount(std::optional<std::int64_t> workers, std::int64_t processors);

    struct WorkerColumns; // the columns one worker filled
    struct Chunk;         // what one work unit produced

private:
    // Gathers the chunks into the columns and counts after the root's own, on the team's threads,
    // giving the workers' columns back as it goes.
    static void merge(std::vector<Chunk>& chunks, std::vector<std::unique_ptr<WorkerColumns>>& workers,
                      FileTree::Columns& gathered, FileTree::Counts& counts, platform::ParallelTeam& team);
};

} // namespace OrletCore
