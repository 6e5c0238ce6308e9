#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/platform/ReadOnlyFile.hpp"
#include "OrletCore/scanning/FileTree.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace OrletCore {

class SafetyPolicy;

// One copy of a duplicated content.
struct DuplicateFile {
    std::int64_t index = 0;  // the copy's node in the tree it was found in
    std::string path;        // its real visible path, with the names' bytes as the disk holds them
    FileStamp stamp;         // lstat when the file was compared
    std::chrono::system_clock::time_point modified; // the tree's modification minute
    // May share storage with another file, so moving it may free less: asked when the group is found.
    bool mayShareBlocks = false;
    // Why the copy never moves from where it stands (a protected place, a place no home item moves
    // from, a name the journal cannot record); nothing when it may. Set by `markBlocked`.
    std::optional<std::string> blockedReason = std::nullopt;

    const std::string& id() const { return path; }
    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

// The copies of one content, two or more.
struct DuplicateGroup {
    std::uint64_t bytes = 0;           // the length of one copy
    std::vector<DuplicateFile> files;  // in the tree's order
    std::string suggestedKeep;         // the path of the copy suggested to keep

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;

    // The smallest path of the group (byte order); empty for a group without files.
    std::string id() const;
    // (files − 1) × bytes, wrapping; 0 for a group without files.
    std::uint64_t reclaimableEstimate() const;

    // One item per ticked copy, in group order, each naming the copy that stays; nothing when no
    // copy would stay.
    std::optional<std::vector<DeletionItem>> deletionItems(const std::set<std::string>& ticked,
                                                           const SafetyPolicy& policy) const;

    // Gives each copy the reason `policy` never moves it from where it stands, so the copy is shown
    // as one that stays before anyone ticks it. Whether the file is still as it was is asked when
    // the items are made.
    void markBlocked(const SafetyPolicy& policy);
};

// What a search reports once before it starts and once after every size class.
struct DuplicateProgress {
    std::uint64_t bytesCompared = 0; // candidates × length over the size classes finished so far
    std::uint64_t bytesToCompare = 0; // the same over every size class of two or more candidates
    std::int64_t groupsFound = 0;

    friend bool operator==(const DuplicateProgress&, const DuplicateProgress&) = default;
};

// Byte-identical copies of files inside the home folder of a scanned tree. Candidates of one
// length are compared by a sample of their first and last 4096 bytes, then by all their bytes;
// nothing is taken for equal on a hash. A copy whose length, modification time or change time
// is no longer what it was before it was read is left out once its group is settled: it was
// written to while it was compared.
//
// The bytes are read by several threads, one size class each, while the calling thread hands
// out the results in the order of the classes, largest first. Within a class all files that are
// still alike are read chunk by chunk together and split wherever their chunks differ, so each
// byte of a file is read once, however many files share a length, head and tail.
class DuplicateFinder {
public:
    static constexpr std::uint64_t defaultMinimumBytes = 1'000'000;
    static constexpr std::size_t sampleBytes = 4096;     // of the head, and of the tail
    static constexpr std::size_t compareChunk = 1 << 20; // the largest piece read at once

    // How the finder sees the disk. Handles are small integers of the operations' own.
    struct Operations {
        // lstat of a path, not following a link in the last component.
        std::function<std::optional<platform::FileStatus>(const std::string& path)> status;
        // fstat of an open handle.
        std::function<std::optional<platform::FileStatus>(int handle)> handleStatus;
        // Opens the file at `path` for reading when it is still the regular file `expected` names
        // (device, inode and length); nothing otherwise.
        std::function<std::optional<int>(const std::string& path, const FileStamp& expected, platform::ReadPattern)>
            open;
        // Reads from an offset until the span is full or the file ends: the count, or nothing on
        // an error.
        std::function<std::optional<std::size_t>(int handle, std::uint64_t offset, std::span<char> into)> read;
        std::function<void(int handle)> close;

        static Operations live();
    };

    // How much the search may hold at once; beyond it, it works in batches.
    struct Limits {
        std::size_t threads = 0;        // reading threads; 0 picks from the processor count
        std::size_t openFiles = 0;      // descriptors held at once, over all threads; 0 picks from the limit
        std::size_t bufferBytes = 64u << 20; // buffer memory, over all threads
    };

    using Progress = std::function<void(const DuplicateProgress&)>;
    using IsCancelled = std::function<bool()>;

    explicit DuplicateFinder(std::uint64_t minimumBytes = defaultMinimumBytes);
    DuplicateFinder(std::uint64_t minimumBytes, Operations operations, Limits limits);

    std::uint64_t minimumBytes() const { return minimumBytes_; }

    // The groups of identical copies inside `home` (the canonical home folder), largest
    // reclaimable first. `progress` and `isCancelled` are called on the calling thread only.
    // Cancelled, it returns the groups confirmed so far, sorted the same way.
    std::vector<DuplicateGroup> run(const FileTree& tree, const std::string& home, const Progress& progress = {},
                                    const IsCancelled& isCancelled = {}) const;

    // The files that are compared, in ascending node order.
    std::vector<std::int64_t> candidates(const FileTree& tree, const std::string& home) const;

    // Splits files into clusters of identical content, in the order of their first files, each
    // cluster in the given order; singletons included. A file that cannot be opened as the file
    // its stamp names, or read, or that changed while it was compared, stays alone. Cancelled, it
    // returns no clusters: none is confirmed before the last chunk.
    static std::vector<std::vector<DuplicateFile>> identicalClusters(std::span<const DuplicateFile> files,
                                                                     const IsCancelled& isCancelled = {},
                                                                     const Operations& operations = Operations::live());

    // Both files can be opened and read, and hold the same bytes.
    static bool bytesEqual(const std::string& a, const std::string& b);

    // The newest copy; then the shortest path; then the smallest path. `files` must not be empty.
    static std::string suggestKeep(std::span<const DuplicateFile> files);

private:
    std::uint64_t minimumBytes_;
    Operations operations_;
    Limits limits_;
};

} // namespace OrletCore
