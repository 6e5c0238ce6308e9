#pragma once

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/PageMemory.hpp"
#include "OrletCore/scanning/FileKind.hpp"
#include "OrletCore/scanning/SharingAnswers.hpp"
#include "OrletCore/scanning/TreeColumn.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace OrletCore {

namespace platform {
class ParallelTeam;
}

// Per-node facts kept in one byte.
class NodeFlags {
public:
    constexpr NodeFlags() = default;
    constexpr explicit NodeFlags(std::uint8_t raw) : raw_(raw) {}

    static const NodeFlags folder;               // a directory, packages included
    static const NodeFlags package;              // a directory the map shows as one item
    static const NodeFlags symlink;              // never followed
    static const NodeFlags unreadable;           // a folder that could not be opened or listed
    static const NodeFlags dataless;             // a cloud placeholder; never entered or read
    static const NodeFlags linkCountedElsewhere; // a hard link whose size another member carries
    static const NodeFlags mayShareBlocks;       // listed as maybe sharing storage (a clone)
    static const NodeFlags otherVolume;          // a folder on another device; not entered

    constexpr std::uint8_t rawValue() const { return raw_; }
    constexpr bool empty() const { return raw_ == 0; }
    // True when every flag of `other` is set here.
    constexpr bool contains(NodeFlags other) const { return (raw_ & other.raw_) == other.raw_; }
    constexpr NodeFlags unionWith(NodeFlags other) const { return NodeFlags(static_cast<std::uint8_t>(raw_ | other.raw_)); }
    constexpr void insert(NodeFlags other) { raw_ = static_cast<std::uint8_t>(raw_ | other.raw_); }
    constexpr void remove(NodeFlags other) { raw_ = static_cast<std::uint8_t>(raw_ & ~other.raw_); }
    constexpr NodeFlags operator|(NodeFlags other) const { return unionWith(other); }

    friend constexpr bool operator==(NodeFlags, NodeFlags) = default;

private:
    std::uint8_t raw_ = 0;
};

inline constexpr NodeFlags NodeFlags::folder{1};
inline constexpr NodeFlags NodeFlags::package{2};
inline constexpr NodeFlags NodeFlags::symlink{4};
inline constexpr NodeFlags NodeFlags::unreadable{8};
inline constexpr NodeFlags NodeFlags::dataless{16};
inline constexpr NodeFlags NodeFlags::linkCountedElsewhere{32};
inline constexpr NodeFlags NodeFlags::mayShareBlocks{64};
inline constexpr NodeFlags NodeFlags::otherVolume{128};

// Whole minutes since 1970 of a time in seconds: rounded toward negative infinity and clamped to
// the signed 32-bit range. This is how the tree stores modification times.
std::int32_t minutesSince1970(std::int64_t seconds);

// The scanned picture of a folder or volume, stored as columns: one array per attribute, all
// indexed by the node index. Node 0 is the root and every parent comes before its children. After
// finalising, the tree changes only through `remove`, which detaches nodes and never renumbers
// them. A tree is a value; because a whole-disk tree is large, copies are made explicitly with
// `clone()` and are fully independent. Its one changing part, the answers `mayShareBlocks` keeps,
// has a lock of its own, so a tree that no one edits may be read by several threads at once.
class FileTree {
public:
    static constexpr std::uint32_t noParent = 0xFFFFFFFFu;

    // Name endings of photo libraries, backups and keychains, compared with the stored bytes: the
    // never-touch list's protected endings.
    static constexpr const auto& protectedSuffixes = NeverTouch::protectedComponentSuffixes;
    // Whether stored name bytes end with one of them.
    static bool isProtectedName(std::string_view nameBytes);

    // What a producer of a tree (the walker, the test builder) fills: one entry per node in every
    // column, node 0 the root, every parent before its children.
    struct Columns {
        TreeColumn<std::uint8_t> names;       // every node's name bytes, one after the other
        TreeColumn<std::uint32_t> nameStart;
        TreeColumn<std::uint16_t> nameLength; // 0 for the root, which stores no name
        TreeColumn<std::uint32_t> parentIndex; // noParent for the root
        TreeColumn<std::uint64_t> allocatedBytes; // a file's own allocation; folders are totalled
        TreeColumn<std::uint64_t> logicalBytes;
        TreeColumn<std::int32_t> modifiedMinutes;
        TreeColumn<std::uint64_t> inodes;
        TreeColumn<std::uint16_t> linkCounts;
        TreeColumn<std::uint8_t> nodeFlags;
        TreeColumn<std::uint8_t> kinds;
        std::unordered_set<std::uint32_t> aliasNodes;
        std::unordered_set<std::uint32_t> unlistedFolders;
        std::vector<std::uint32_t> protectedNames; // the nodes below the root with a protected name
        platform::SparePages spare; // pages nobody reads, moved under the tree's own new columns
    };

    // The scan's device and what it counted on the way.
    struct Counts {
        std::uint64_t device = 0;
        std::int64_t unreadable = 0;
        std::int64_t dataless = 0;
        std::int64_t otherVolume = 0;
    };

    // An empty tree: no nodes, device and counters 0. The requested root defaults to `rootPath`.
    explicit FileTree(std::string rootPath, std::optional<std::string> requestedRootPath = std::nullopt);

    // The one way to make a tree with nodes: from its filled columns and counts, finalised once
    // (folder totals, child lists, protected containers, and hard-link owners among the nodes
    // below the root that are not folders and have two or more links). Columns of different
    // lengths stop the process.
    static FileTree fromColumns(std::string rootPath, std::optional<std::string> requestedRootPath, Columns columns,
                                const Counts& counts);
    // The same, finished on the threads of a producer's team.
    static FileTree fromColumns(std::string rootPath, std::optional<std::string> requestedRootPath, Columns columns,
                                const Counts& counts, platform::ParallelTeam& team);
    // Below this many nodes, a tree is finished on one thread: that is quicker than on several.
    static constexpr std::size_t parallelNodes = std::size_t{1} << 18;

    FileTree(FileTree&&) noexcept = default;
    FileTree& operator=(FileTree&&) noexcept = default;
    ~FileTree() = default;

    // An independent deep copy.
    FileTree clone() const { return FileTree(*this); }
    // Frees a tree, giving the pages of its columns back to the system on several threads first
    // (on one thread, that takes about 10 ms per million nodes) and its lookups on a thread of
    // their own, which the caller does not wait for.
    static void freeInParallel(FileTree tree);

    // The fields, readable by the whole library. Only the producers of a tree write them.
    const std::string& rootPath() const { return rootPath_; }
    const std::string& requestedRootPath() const { return requestedRootPath_; }
    const TreeColumn<std::uint8_t>& names() const { return names_; }
    const TreeColumn<std::uint32_t>& nameStart() const { return nameStart_; }
    const TreeColumn<std::uint16_t>& nameLength() const { return nameLength_; }
    const TreeColumn<std::uint32_t>& parentIndex() const { return parentIndex_; }
    const TreeColumn<std::uint64_t>& allocatedBytes() const { return allocatedBytes_; }
    const TreeColumn<std::uint64_t>& logicalBytes() const { return logicalBytes_; }
    const TreeColumn<std::int32_t>& modifiedMinutes() const { return modifiedMinutes_; }
    const TreeColumn<std::uint64_t>& inodes() const { return inodes_; }
    const TreeColumn<std::uint16_t>& linkCounts() const { return linkCounts_; }
    const TreeColumn<std::uint8_t>& nodeFlags() const { return nodeFlags_; }
    const TreeColumn<std::uint8_t>& kinds() const { return kinds_; }
    const TreeColumn<std::uint32_t>& descendantCounts() const { return descendantCounts_; }
    const TreeColumn<std::uint32_t>& childStart() const { return childStart_; }
    const TreeColumn<std::uint32_t>& childList() const { return childList_; }
    const std::unordered_set<std::uint32_t>& protectedContainers() const { return protectedContainers_; }
    const std::unordered_set<std::uint32_t>& aliasNodes() const { return aliasNodes_; }
    const std::unordered_map<std::uint64_t, std::uint64_t>& hardLinkSizes() const { return hardLinkSizes_; }
    const std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>& hardLinkMembers() const { return hardLinkMembers_; }
    // Folders a cancelled walk queued but never listed, or stopped listing: their contents are
    // missing, so nothing may take them for empty.
    const std::unordered_set<std::uint32_t>& unlistedFolders() const { return unlistedFolders_; }
    std::uint64_t device() const { return device_; }
    std::int64_t unreadableCount() const { return unreadableCount_; }
    std::int64_t datalessCount() const { return datalessCount_; }
    std::int64_t otherVolumeCount() const { return otherVolumeCount_; }

    // Per-node queries. An index outside the tree stops the process (see each query).
    std::int64_t count() const { return static_cast<std::int64_t>(parentIndex_.size()); }
    // Node 0: "/" for the root "/", else the root path's last component. Others: the stored name
    // decoded as UTF-8 with replacement characters.
    std::string name(std::int64_t i) const;
    // The stored name bytes as the file system returned them; empty for the root.
    std::string_view nameBytes(std::int64_t i) const;
    std::uint64_t allocated(std::int64_t i) const;
    std::uint64_t logical(std::int64_t i) const;
    std::chrono::system_clock::time_point modified(std::int64_t i) const;
    NodeFlags flags(std::int64_t i) const;
    bool isFolder(std::int64_t i) const;
    FileKind kind(std::int64_t i) const;
    // Largest first. Empty at or beyond `count`; a negative index stops the process.
    std::span<const std::uint32_t> children(std::int64_t i) const;
    std::optional<std::int64_t> parent(std::int64_t i) const;
    std::int64_t descendantCount(std::int64_t i) const;
    std::uint64_t inode(std::int64_t i) const;
    std::int64_t linkCount(std::int64_t i) const;
    // The node lies directly below the root and holds a hard link to a file that another such
    // node also holds.
    bool sharesHardLinksWithAnotherTopLevelEntry(std::int64_t i) const;
    // The node is, or lies above, a photo library, a backup or a keychain.
    bool containsProtectedData(std::int64_t i) const;
    // Whether the node's file may share storage with another file (a clone), so that moving it
    // may free less: when the listing said so (the `mayShareBlocks` flag), or else when the file
    // system says so. The scan does not ask, since that costs opening every file; the file system
    // is asked here, about a file (never a folder or a symbolic link) the first time, and its
    // answer is kept for the tree's life and passed on to its clones. A file it cannot answer for
    // counts as not sharing, and is asked again the next time. Only for attached nodes; several
    // threads may ask at once.
    bool mayShareBlocks(std::int64_t i) const;
    bool isAlias(std::int64_t i) const;

    // The physical path as walked, each name decoded as UTF-8 with replacement characters; only
    // for attached nodes. It is text for showing and comparing; it names no file whose name is not
    // UTF-8.
    std::string walkedPath(std::int64_t i) const;
    // The same path with every name as the file system returned it: the path that reaches the disk.
    std::string walkedPathBytes(std::int64_t i) const;
    // The real visible path of an attached node.
    std::string path(std::int64_t i, const PathCanonicalizer& canonicalizer) const;
    // The node a path names: by its walked path, its real visible path, or a path under the root as
    // first requested. Names compare under canonical equivalence; a byte-identical child wins.
    std::optional<std::int64_t> indexOfPath(std::string_view path, const PathCanonicalizer& canonicalizer) const;
    // Whether a fresh stamp still matches what the scan saw: inode, device, minute and, for files,
    // the length.
    bool matchesScan(std::int64_t i, const FileStamp& stamp) const;
    // Whether the node's chain of parents reaches the root.
    bool isAttached(std::int64_t i) const;

    // Detaches the given nodes (the root, unknown and already detached indices are ignored) and
    // brings totals, child lists and hard-link owners up to date. Pass all nodes in one call:
    // each call that changes something recomputes the whole tree once.
    void remove(std::span<const std::int64_t> nodes);
    void remove(std::initializer_list<std::int64_t> nodes) { remove(std::span<const std::int64_t>(nodes.begin(), nodes.size())); }

private:
    struct HardLinkCandidate {
        std::uint32_t index;
        std::uint64_t inode;
    };

    FileTree(const FileTree&) = default;
    FileTree& operator=(const FileTree&) = default;

    void checkIndex(std::int64_t i, const char* message) const;
    std::string joinedPath(std::int64_t i, bool decodeNames) const;

    // Run once by the producer when every column is filled.
    void finalize(std::span<const std::uint32_t> protectedNames, platform::ParallelTeam& team,
                  platform::SparePages& spare);
    // The files below the root that have two or more links, grouped by inode.
    struct HardLinkGroups {
        std::vector<std::uint32_t> all;   // every group's members, in index order, one group after the other
        std::vector<std::size_t> start;   // where each group begins in `all`, and where the last ends
        std::vector<std::uint64_t> inode; // each group's inode
        std::vector<std::uint64_t> size;  // each group's largest allocation
        std::span<const std::uint32_t> members(std::size_t g) const
        {
            return std::span<const std::uint32_t>(all).subspan(start[g], start[g + 1] - start[g]);
        }
    };
    // The candidates are those `countChildren` found, a list per slice of nodes.
    HardLinkGroups groupHardLinks(const std::vector<std::vector<HardLinkCandidate>>& found,
                                  platform::ParallelTeam& team) const;
    // Gives the group's size to the member with the first walked path, and none to the others.
    void assignHardLinkOwner(std::span<const std::uint32_t> members, std::uint64_t size);
    // Adds to `shared` the distinct entries below the root that hold attached members of one group,
    // when there are two or more; `tops` is scratch space.
    void addSharedTopLevelEntries(std::span<const std::uint32_t> members, std::vector<std::uint32_t>& tops,
                                  std::vector<std::uint32_t>& shared) const;
    // The nodes from below the root down to `i`.
    void ancestry(std::uint32_t i, std::vector<std::uint32_t>& chain) const;
    // Whether the walked path of one chain sorts before the other's, without building either.
    bool walkedPathLess(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) const;
    // The protected-name nodes and every folder above them.
    std::unordered_set<std::uint32_t> markProtectedContainers(std::span<const std::uint32_t> protectedNames) const;
    // Clears the folders' totals and the descendant counts, leaves in childStart[p] the number of
    // p's children, and finds on the way the files below the root with two or more links, in
    // index order, a list per slice of nodes.
    void countChildren(platform::ParallelTeam& team, platform::SparePages& spare,
                       std::vector<std::vector<HardLinkCandidate>>& linked);
    // Turns those numbers into where each group ends.
    void startChildLists();
    void sumAndPlaceChildren(platform::ParallelTeam& team);
    void recomputeSums();
    void pruneChildLists();
    void sortChildLists(platform::ParallelTeam& team);
    std::optional<std::int64_t> descend(std::string_view remainder) const;

    std::string rootPath_;
    std::string requestedRootPath_;
    TreeColumn<std::uint8_t> names_;
    TreeColumn<std::uint32_t> nameStart_;
    TreeColumn<std::uint16_t> nameLength_;
    TreeColumn<std::uint32_t> parentIndex_;
    TreeColumn<std::uint64_t> allocatedBytes_;
    TreeColumn<std::uint64_t> logicalBytes_;
    TreeColumn<std::int32_t> modifiedMinutes_;
    TreeColumn<std::uint64_t> inodes_;
    TreeColumn<std::uint16_t> linkCounts_;
    TreeColumn<std::uint8_t> nodeFlags_;
    TreeColumn<std::uint8_t> kinds_;
    TreeColumn<std::uint32_t> descendantCounts_;
    TreeColumn<std::uint32_t> childStart_;
    TreeColumn<std::uint32_t> childList_;
    std::unordered_set<std::uint32_t> protectedContainers_;
    std::unordered_set<std::uint32_t> aliasNodes_;
    std::unordered_map<std::uint64_t, std::uint64_t> hardLinkSizes_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> hardLinkMembers_;
    std::vector<std::uint32_t> topLevelSharingHardLinks_; // ascending
    std::unordered_set<std::uint32_t> unlistedFolders_;
    mutable SharingAnswers sharingAnswers_;
    std::uint64_t device_ = 0;
    std::int64_t unreadableCount_ = 0;
    std::int64_t datalessCount_ = 0;
    std::int64_t otherVolumeCount_ = 0;
};

} // namespace OrletCore
