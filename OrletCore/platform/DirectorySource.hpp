#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace OrletCore::platform {

enum class EntryType : std::uint8_t { directory, symlink, other };

// What the file system says about one item, examined without following a symbolic link.
struct ItemStatus {
    EntryType type = EntryType::other;
    std::int64_t modifiedSeconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 1;
    std::int64_t size = 0;        // the length; may be negative where a file system says so
    std::uint64_t allocated = 0;  // bytes allocated on disk
    std::uint64_t device = 0;
    bool mountRoot = false;       // the item is the root of a mount (bind mounts included)
    bool dataless = false;        // a cloud placeholder whose data is not on the disk
    bool alias = false;           // a Finder alias file
    bool mayShareBlocks = false;  // the listing says the item may share storage with another file
};

// One entry of a directory listing.
struct DirectoryEntry {
    std::string_view name; // raw bytes; valid until the reader's next call
    bool error = false;    // the entry came back with an error and carries nothing else
    ItemStatus status;
};

// A folder that a reader keeps open after listing it, so that the folders listed in it can be
// opened from it. Shared by those folders' pending opens; closed when the last one goes.
class HeldFolder;
using FolderHandle = std::shared_ptr<const HeldFolder>;

// Lists directories for one worker thread; owns the worker's buffer. Made and used on that thread.
class DirectoryReader {
public:
    struct Batch {
        std::span<const DirectoryEntry> entries; // empty at the end of the directory
        bool failed = false;                     // listing failed; entries read before stay
    };

    virtual ~DirectoryReader() = default;

    // Opens a directory by its raw path bytes; no component on the way may be a symbolic link.
    // With `parent` (the folder that listed it, kept by hold()), only the last component of
    // `path` is looked up, inside that very folder, so the cost does not grow with the depth. On
    // success it tells the opened directory's device, when that could be examined.
    struct Opened {
        std::optional<std::uint64_t> device;
    };
    virtual Result<Opened> open(const std::string& path, const FolderHandle& parent) = 0;
    // Keeps the open directory open for opening the folders listed in it; nothing when the
    // reader cannot keep more folders open (those folders are then opened by their path).
    virtual FolderHandle hold() { return nullptr; }
    // The next batch of entries of the open directory ("." and ".." left out).
    virtual Batch read() = 0;
    virtual void close() = 0;
};

// Where a walk reads the file system from: the live disk, or a fake in tests.
class DirectorySource {
public:
    virtual ~DirectorySource() = default;

    // The real path of a path; nothing when it cannot be resolved.
    virtual std::optional<std::string> resolve(const std::string& path) const = 0;
    // The item itself, a final symbolic link not followed; nothing when it cannot be examined.
    virtual std::optional<ItemStatus> examine(const std::string& path) const = 0;
    // A reader for the calling worker thread. Reading through it never downloads a cloud
    // placeholder.
    virtual std::unique_ptr<DirectoryReader> makeReader() const = 0;

    // getdents64 and one statx per entry; it opens no file. Its listings never tell whether a file
    // shares blocks: on Linux that costs opening the file, so `mayShareBlocks` (SharedExtents.hpp)
    // is asked only for the files a note is about.
    static const DirectorySource& live();
};

} // namespace OrletCore::platform
