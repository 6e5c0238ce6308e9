#pragma once

#include "OrletCore/platform/DirectorySource.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/ScanProgress.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace OrletCore {

// What a scan returns.
struct ScanResult {
    FileTree tree;                                    // partial when the scan was cancelled
    bool cancelled = false;
    std::chrono::system_clock::time_point startedAt;  // just before the walk started
    std::optional<double> firstProgress;              // seconds: `elapsed` of the first report with entries
    double duration = 0;                              // seconds from `startedAt` until the walk returned
};

// The public face of scanning: whole scans, on the calling thread or on a thread of their own, and
// the measuring of single items. Keeps nothing between calls.
struct TreeScanner {
    using Progress = std::function<void(const ScanProgress&)>;

    // What `measure` returns.
    struct Measurement {
        std::uint64_t bytes = 0;                   // allocated on disk
        std::int64_t unreadable = 0;               // entries that could not be read
        std::optional<std::string> protectedInside{}; // a photo library, backup or keychain at or inside
        bool isEmptyFolder = false;                // a folder that passes the empty-folder rule

        friend bool operator==(const Measurement&, const Measurement&) = default;
    };

    // How often a scan or a measurement reports progress while it runs, in seconds.
    static constexpr double progressInterval = 0.25;

    // Blocks for the whole scan; `progress` is called on the calling thread. Without `workers` the
    // walker chooses.
    static ScanResult scan(const std::string& root, std::optional<std::int64_t> workers,
                           const ScanCancellation& cancellation, const Progress& progress,
                           const platform::DirectorySource& source = platform::DirectorySource::live());

    // The same scan on a new thread "orlet.scan", which calls `progress` and then, exactly once,
    // `completion` with the result. Returns at once. The source must outlive the scan.
    static void scanInBackground(std::string root, std::optional<std::int64_t> workers,
                                 std::shared_ptr<const ScanCancellation> cancellation, Progress progress,
                                 std::function<void(ScanResult)> completion,
                                 const platform::DirectorySource& source = platform::DirectorySource::live());

    // Sizes one path: anything but a folder by its own blocks (a symbolic link is never followed),
    // a folder by a full walk with the given workers. Blocks the calling thread.
    static Measurement measure(const std::string& path, std::int64_t workers,
                               const platform::DirectorySource& source = platform::DirectorySource::live());
};

} // namespace OrletCore
