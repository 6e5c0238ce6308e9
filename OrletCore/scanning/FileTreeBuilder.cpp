#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include "OrletCore/paths/PathComponents.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/Text.hpp"

#include <limits>
#include <utility>

namespace OrletCore {
FileTreeBuilder::FileTreeBuilder(std::string rootPath, std::optional<std::string> requestedRootPath)
    : tree_(std::move(rootPath), std::move(requestedRootPath))
{
}

std::int64_t FileTreeBuilder::addRoot(const Node& root)
{
    ORLET_CHECK(tree_.count() == 0, "a tree has one root");
    // The root stores no name of its own; its kind comes from the root path's last component, and
    // a scanned package root is a plain folder.
    return append(FileTree::noParent, "", PathComponents::lastComponent(tree_.rootPath_), false, root);
}

std::int64_t FileTreeBuilder::add(std::int64_t parent, const Node& node)
{
    ORLET_CHECK(parent >= 0 && parent < tree_.count(), "a node's parent must come before it");
    ORLET_CHECK(tree_.count() < static_cast<std::int64_t>(FileTree::noParent), "the tree outgrew 32-bit indices");
    return append(static_cast<std::uint32_t>(parent), node.name, node.name, node.flags.contains(NodeFlags::package),
                  node);
}

std::int64_t FileTreeBuilder::append(std::uint32_t parent, std::string_view storedName, std::string_view kindName,
                                     bool package, const Node& node)
{
    const bool folder = node.flags.contains(NodeFlags::folder);
    tree_.appendName(storedName);
    tree_.parentIndex_.push_back(parent);
    tree_.allocatedBytes_.push_back(folder ? 0 : node.allocated);
    tree_.logicalBytes_.push_back(node.logical);
    tree_.modifiedMinutes_.push_back(node.modifiedMinutes);
    tree_.inodes_.push_back(node.inode);
    tree_.linkCounts_.push_back(node.linkCount);
    tree_.nodeFlags_.push_back(node.flags.rawValue());
    const FileKind kind = node.kind.value_or(FileKinds::classify(Text::decodeLossy(kindName), folder, package));
    tree_.kinds_.push_back(FileKinds::rawValue(kind));
    return tree_.count() - 1;
}

std::int64_t FileTreeBuilder::addFolder(std::int64_t parent, std::string_view name)
{
    return add(parent, {.name = std::string(name), .flags = NodeFlags::folder});
}

std::int64_t FileTreeBuilder::addFile(std::int64_t parent, std::string_view name, std::uint64_t allocated,
                                      std::uint64_t logical)
{
    return add(parent, {.name = std::string(name), .allocated = allocated, .logical = logical});
}

void FileTreeBuilder::reserve(std::size_t nodes, std::size_t nameBytes)
{
    tree_.names_.reserve(nameBytes);
    tree_.nameStart_.reserve(nodes);
    tree_.nameLength_.reserve(nodes);
    tree_.parentIndex_.reserve(nodes);
    tree_.allocatedBytes_.reserve(nodes);
    tree_.logicalBytes_.reserve(nodes);
    tree_.modifiedMinutes_.reserve(nodes);
    tree_.inodes_.reserve(nodes);
    tree_.linkCounts_.reserve(nodes);
    tree_.nodeFlags_.reserve(nodes);
    tree_.kinds_.reserve(nodes);
}

void FileTreeBuilder::setDevice(std::uint64_t device)
{
    tree_.device_ = device;
}

void FileTreeBuilder::addCounts(std::int64_t unreadable, std::int64_t dataless, std::int64_t otherVolume)
{
    tree_.unreadableCount_ += unreadable;
    tree_.datalessCount_ += dataless;
    tree_.otherVolumeCount_ += otherVolume;
}

void FileTreeBuilder::markAlias(std::int64_t index)
{
    ORLET_CHECK(index >= 0 && index < tree_.count(), "alias index outside the tree");
    tree_.aliasNodes_.insert(static_cast<std::uint32_t>(index));
}

void FileTreeBuilder::markUnlisted(std::int64_t index)
{
    ORLET_CHECK(index >= 0 && index < tree_.count(), "unlisted index outside the tree");
    tree_.unlistedFolders_.insert(static_cast<std::uint32_t>(index));
}

FileTree FileTreeBuilder::finish() &&
{
    std::vector<FileTree::HardLinkCandidate> candidates;
    for (std::int64_t i = 1; i < tree_.count(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (tree_.linkCounts_[u] >= 2 && !NodeFlags(tree_.nodeFlags_[u]).contains(NodeFlags::folder))
            candidates.push_back({i, tree_.inodes_[u]});
    }
    tree_.finalize(candidates);
    return std::move(tree_);
}

} // namespace OrletCore
