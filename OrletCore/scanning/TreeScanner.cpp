/*
 * Runs whole walks of a folder tree and times them, on the calling thread or on a detached one,
 * and sizes single paths with the same walk. Both the background scan and the measuring of a
 * folder go through scan, which hands the work to Walker and wraps the caller's progress callback
 * to note when entries first showed up.
 */
#include "OrletCore/scanning/TreeScanner.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/scanning/EmptyFolderRule.hpp"
#include "OrletCore/scanning/Walker.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <mutex>
#include <utility>

namespace OrletCore {
namespace {

// The `elapsed` of the first report that counted an entry.
class FirstProgress {
public:
    // Reports without entries are passed over, since a walk can report before it has listed
    // anything. With 0 entries at 0.25 s, 900 at 0.5 s and 2000 at 0.75 s, the value kept is 0.5.
    void offer(const ScanProgress& p)
    {
        if (p.entries < 1) return;
        const std::lock_guard lock(mutex_);
        if (!stored_) stored_ = p.elapsed;
    }

    std::optional<double> value() const
    {
        const std::lock_guard lock(mutex_);
        return stored_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<double> stored_;
};

} // namespace

ScanResult TreeScanner::scan(const std::string& root, std::optional<std::int64_t> workers,
                             const ScanCancellation& cancellation, const Progress& progress,
                             const platform::DirectorySource& source)
{
    const auto startedAt = std::chrono::system_clock::now();
    const auto started = std::chrono::steady_clock::now(); // the duration ignores clock changes
    FirstProgress first;
    Walker::Result walked = Walker::walk(
        root, workers, cancellation, progressInterval,
        [&](const ScanProgress& p) {
            // Noted even when the caller gave no callback: the walker gets a callable here either
            // way, so it still makes its reports. A root that is not a folder returns before any
            // report and leaves firstProgress empty.
            first.offer(p);
            if (progress) progress(p);
        },
        source);
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {std::move(walked.tree), walked.cancelled, startedAt, first.value(), duration};
}

void TreeScanner::scanInBackground(std::string root, std::optional<std::int64_t> workers,
                                   std::shared_ptr<const ScanCancellation> cancellation, Progress progress,
                                   std::function<void(ScanResult)> completion, const platform::DirectorySource& source)
{
    platform::NamedThread::spawnDetached(
        "orlet.scan", platform::NamedThread::defaultStack,
        [root = std::move(root), workers, cancellation = std::move(cancellation), progress = std::move(progress),
         completion = std::move(completion), &source]() mutable {
            // The lambda's share of the cancellation keeps it alive until the walk ends, whatever
            // the caller lets go of; the pointer must not be null.
            ScanResult result = scan(root, workers, *cancellation, progress, source);
            if (completion) completion(std::move(result));
        });
}

TreeScanner::Measurement TreeScanner::measure(const std::string& path, std::int64_t workers,
                                              const platform::DirectorySource& source)
{
    const std::optional<platform::ItemStatus> status = source.examine(path);
    // A path that cannot be examined still yields a measurement: 0 bytes and one unreadable entry.
    if (!status) return {.bytes = 0, .unreadable = 1, .protectedInside = std::nullopt, .isEmptyFolder = false};
    if (status->type != platform::EntryType::directory) {
        Measurement m;
        m.bytes = status->allocated;
        if (NeverTouch::hasProtectedComponent(PathComponents::lastComponent(path))) m.protectedInside = path;
        return m;
    }

    const ScanCancellation never;
    const FileTree tree = scan(path, workers, never, {}, source).tree;
    Measurement m;
    m.bytes = tree.allocated(0);
    m.unreadable = tree.unreadableCount();
    // Node 0 is the measured folder itself, so the search starts below it; it ends at the first
    // match in node order.
    for (std::int64_t i = 1; i < tree.count(); ++i) {
        if (NeverTouch::hasProtectedComponent(tree.nameBytes(i))) {
            m.protectedInside = tree.name(i);
            break;
        }
    }
    m.isEmptyFolder = EmptyFolderRule::treeIsEmptyFolder(tree);
    return m;
}

} // namespace OrletCore
