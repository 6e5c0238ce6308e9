/*
 * Builds a tree in memory one node at a time, keeping one entry per node in each column. The root
 * goes in first and each later node names a parent already present, so parents precede their
 * children, as the backward totalling pass over a tree requires. Both ways of adding a node meet
 * in one append step, which also notes protected names. Device, counters and the alias and
 * unlisted marks are set separately, and finishing moves it all into the tree.
 */
#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <limits>
#include <utility>

namespace OrletCore {
FileTreeBuilder::FileTreeBuilder(std::string rootPath, std::optional<std::string> requestedRootPath)
    : rootPath_(std::move(rootPath)), requestedRootPath_(std::move(requestedRootPath))
{
}

std::int64_t FileTreeBuilder::addRoot(const Node& root)
{
    ORLET_CHECK(count() == 0, "a tree has one root");
    // The root stores no name of its own; its kind comes from the root path's last component, and
    // a scanned package root is a plain folder.
    return append(FileTree::noParent, "", PathComponents::lastComponent(rootPath_), false, root);
}

std::int64_t FileTreeBuilder::add(std::int64_t parent, const Node& node)
{
    ORLET_CHECK(parent >= 0 && parent < count(), "a node's parent must come before it");
    // The highest index handed out is 0xFFFFFFFE, because 0xFFFFFFFF is `noParent` and a node with
    // that index could not be told from a missing parent.
    ORLET_CHECK(count() < static_cast<std::int64_t>(FileTree::noParent), "the tree outgrew 32-bit indices");
    return append(static_cast<std::uint32_t>(parent), node.name, node.name, node.flags.contains(NodeFlags::package),
                  node);
}

void FileTreeBuilder::appendName(std::string_view bytes)
{
    auto& names = columns_.names;
    // Lengths are stored in 16 bits, so a name of 70000 bytes keeps its first 65535.
    const std::size_t length = std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint16_t>::max());
    ORLET_CHECK(names.size() + length <= std::numeric_limits<std::uint32_t>::max(),
                "the tree's name bytes outgrew 32-bit offsets");
    // The offset must be taken before the bytes go in. After a root, "ab" and "cde", the starts
    // are 0, 0 and 2 and the lengths 0, 2 and 3.
    columns_.nameStart.push_back(static_cast<std::uint32_t>(names.size()));
    columns_.nameLength.push_back(static_cast<std::uint16_t>(length));
    names.insert(names.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

std::int64_t FileTreeBuilder::append(std::uint32_t parent, std::string_view storedName, std::string_view kindName,
                                     bool package, const Node& node)
{
    const bool folder = node.flags.contains(NodeFlags::folder);
    appendName(storedName);
    columns_.parentIndex.push_back(parent);
    // A folder's own figure is dropped, since its allocation is the sum of what lies below it; its
    // logical size is kept as given.
    columns_.allocatedBytes.push_back(folder ? 0 : node.allocated);
    columns_.logicalBytes.push_back(node.logical);
    columns_.modifiedMinutes.push_back(node.modifiedMinutes);
    columns_.inodes.push_back(node.inode);
    columns_.linkCounts.push_back(node.linkCount);
    columns_.nodeFlags.push_back(node.flags.rawValue());
    // A kind given by the caller wins over the one classified from the name.
    const FileKind kind = node.kind.value_or(FileKinds::classify(Text::decodeLossy(kindName), folder, package));
    columns_.kinds.push_back(FileKinds::rawValue(kind));
    // The parent column has already grown by this node, so the last position is its index.
    const std::int64_t index = count() - 1;
    if (parent != FileTree::noParent && FileTree::isProtectedName(storedName))
        columns_.protectedNames.push_back(static_cast<std::uint32_t>(index));
    return index;
}

std::int64_t FileTreeBuilder::addFolder(std::int64_t parent, std::string_view name)
{
    return add(parent, {.name = std::string(name), .flags = NodeFlags::folder});
}

std::int64_t FileTreeBuilder::addFile(std::int64_t parent, std::string_view name, std::uint64_t allocated,
                                      std::uint64_t logical)
{
    // With no flags and the default link count of 1, such a node is never a hard-link candidate.
    return add(parent, {.name = std::string(name), .allocated = allocated, .logical = logical});
}

void FileTreeBuilder::reserve(std::size_t nodes, std::size_t nameBytes)
{
    columns_.names.reserve(nameBytes);
    columns_.nameStart.reserve(nodes);
    columns_.nameLength.reserve(nodes);
    columns_.parentIndex.reserve(nodes);
    columns_.allocatedBytes.reserve(nodes);
    columns_.logicalBytes.reserve(nodes);
    columns_.modifiedMinutes.reserve(nodes);
    columns_.inodes.reserve(nodes);
    columns_.linkCounts.reserve(nodes);
    columns_.nodeFlags.reserve(nodes);
    columns_.kinds.reserve(nodes);
}

void FileTreeBuilder::setDevice(std::uint64_t device)
{
    counts_.device = device;
}

void FileTreeBuilder::addCounts(std::int64_t unreadable, std::int64_t dataless, std::int64_t otherVolume)
{
    // These add up over several calls and are not derived from node flags: adding a node flagged
    // unreadable leaves the counter as it was.
    counts_.unreadable += unreadable;
    counts_.dataless += dataless;
    counts_.otherVolume += otherVolume;
}

void FileTreeBuilder::markAlias(std::int64_t index)
{
    ORLET_CHECK(index >= 0 && index < count(), "alias index outside the tree");
    columns_.aliasNodes.insert(static_cast<std::uint32_t>(index));
}

void FileTreeBuilder::markUnlisted(std::int64_t index)
{
    ORLET_CHECK(index >= 0 && index < count(), "unlisted index outside the tree");
    columns_.unlistedFolders.insert(static_cast<std::uint32_t>(index));
}

// Callable only on an rvalue, as in `std::move(builder).finish()`, because it empties the
// builder's columns.
FileTree FileTreeBuilder::finish() &&
{
    return FileTree::fromColumns(std::move(rootPath_), std::move(requestedRootPath_), std::move(columns_), counts_);
}

} // namespace OrletCore
