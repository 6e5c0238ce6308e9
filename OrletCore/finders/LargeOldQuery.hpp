#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/finders/LastUsed.hpp"
#include "OrletCore/safety/InUseChecker.hpp"
#include "OrletCore/safety/ProcessUse.hpp"
#include "OrletCore/scanning/FileKind.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

class FileTree;
class SafetyPolicy;

// The filter behind the Large & Old screen, and the query that turns a scanned tree into its
// list: files, and packages taken whole, that take at least `minimumBytes` on disk and that
// nobody has used for at least `unusedFor`, largest first, each with a finished deletion item.
struct LargeOldQuery {
    static constexpr std::uint64_t defaultMinimumBytes = 100'000'000;   // 100 MB
    static constexpr double defaultUnusedFor = 31'536'000;              // 365 days, in seconds
    static constexpr std::string_view threadName = "orlet.large-old";

    // One listed item; identified by its item's identifier.
    struct Row {
        std::int64_t index = 0;     // the node in the tree
        DeletionItem item;          // module largeOld; may carry a blocked reason
        std::uint64_t bytes = 0;    // size on disk, from the tree
        FileKind kind = FileKind::other; // a stored number outside the kinds reads as `other`
        LastUsed lastUsed;
        std::vector<ProcessUse> openBy; // who held it open when the open-files table was taken

        const std::string& id() const { return item.id; }

        friend bool operator==(const Row&, const Row&) = default;
    };

    // What a run asks the system besides the tree, the policy and the open-files table.
    struct Operations {
        LastUsedReader::Operations lastUsed;

        static Operations live();
    };

    std::uint64_t minimumBytes = defaultMinimumBytes; // least size on disk listed
    std::optional<double> unusedFor = defaultUnusedFor; // least seconds since the last use; nothing: any age
    std::set<FileKind> kinds;                          // the kinds listed; empty: every kind

    friend bool operator==(const LargeOldQuery&, const LargeOldQuery&) = default;

    // The rows for `tree`, largest first (equal sizes in ascending node index). `isCancelled` is
    // asked once before each candidate's outside calls; when it answers true the rows made so far
    // come back, in the same order. A file gone since the scan gives no row; one changed since the
    // scan, or refused by the policy, gives a row whose item says why.
    std::vector<Row> run(const FileTree& tree, const SafetyPolicy& policy, std::chrono::system_clock::time_point now,
                         const InUseChecker::OpenFiles& openFiles,
                         const std::function<bool()>& isCancelled = [] { return false; },
                         const Operations& operations = Operations::live()) const;

    // The nodes that pass the tests that need nothing but the tree, in ascending index: attached,
    // not inside a package, a file or a package (never a plain folder), not a symbolic link, a
    // cloud placeholder or a hard link counted elsewhere, at least `minimumBytes` on disk, and of
    // a listed kind. One pass over the tree.
    std::vector<std::int64_t> candidates(const FileTree& tree) const;

    // The application's run: on a new thread named `threadName`, takes the open files of every
    // other process once, reads the clock, runs the query and hands the rows to `completion` on
    // that thread.
    void runInBackground(std::shared_ptr<const FileTree> tree, SafetyPolicy policy,
                         std::function<void(std::vector<Row>)> completion) const;
};

} // namespace OrletCore
