#pragma once

#include "OrletCore/scanning/FileTree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// Fills a tree's columns node by node, the way a scan lists entries, then makes the finalised tree
// from them. Used wherever a tree is needed without a disk (tests of the tree's readers, the
// benchmarks); the walker fills its columns itself.
class FileTreeBuilder {
public:
    struct Node {
        std::string name{};          // raw bytes as the file system returned them; ignored for the root
        NodeFlags flags{};
        std::uint64_t allocated = 0; // a file's own allocation; folders are totalled when finishing
        std::uint64_t logical = 0;
        std::int32_t modifiedMinutes = 0;
        std::uint64_t inode = 0;
        std::uint16_t linkCount = 1;
        std::optional<FileKind> kind{}; // nothing: classified from the name
    };

    explicit FileTreeBuilder(std::string rootPath, std::optional<std::string> requestedRootPath = std::nullopt);

    // The first node; its name comes from the root path.
    std::int64_t addRoot(const Node& root);
    // A node below an existing one; returns its index.
    std::int64_t add(std::int64_t parent, const Node& node);
    std::int64_t addFolder(std::int64_t parent, std::string_view name);
    std::int64_t addFile(std::int64_t parent, std::string_view name, std::uint64_t allocated, std::uint64_t logical = 0);

    // Room for this many nodes and name bytes, so a large tree is built without spare capacity.
    void reserve(std::size_t nodes, std::size_t nameBytes);

    void setDevice(std::uint64_t device);
    void addCounts(std::int64_t unreadable, std::int64_t dataless, std::int64_t otherVolume);
    void markAlias(std::int64_t index);
    void markUnlisted(std::int64_t index);
    std::int64_t count() const { return static_cast<std::int64_t>(columns_.parentIndex.size()); }

    // The finalised tree.
    FileTree finish() &&;

private:
    // Appends one node's columns: the name stored for it and the name its kind is decided from.
    std::int64_t append(std::uint32_t parent, std::string_view storedName, std::string_view kindName, bool package,
                        const Node& node);

    void appendName(std::string_view bytes);

    std::string rootPath_;
    std::optional<std::string> requestedRootPath_;
    FileTree::Columns columns_;
    FileTree::Counts counts_;
};

} // namespace OrletCore
