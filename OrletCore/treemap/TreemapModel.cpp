#include "OrletCore/treemap/TreemapModel.hpp"

#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/treemap/TreemapLayout.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace OrletCore::TreemapModel {
namespace {

constexpr std::uint8_t folderOrPackage = NodeFlags::folder.rawValue() | NodeFlags::package.rawValue();
constexpr double openingSide = 40.0;

bool isPlainFolder(const FileTree& tree, std::int64_t node)
{
    return (tree.nodeFlags()[static_cast<std::size_t>(node)] & folderOrPackage) == NodeFlags::folder.rawValue();
}

// The colour of a node known to be attached (so all its children are too).
FileKind attachedKind(const FileTree& tree, std::int64_t node)
{
    while (isPlainFolder(tree, node)) {
        const auto children = tree.children(node);
        if (children.empty()) return FileKind::folder;
        node = children.front();
    }
    return FileKinds::fromStored(tree.kinds()[static_cast<std::size_t>(node)]);
}

// One thing a level may lay out.
struct Item {
    enum class What : std::uint8_t { node, smallerItems, notMeasured };
    What what;
    std::int64_t value; // the node, the gathered count, or the unreadable entries
    std::uint64_t bytes;
};

std::string smallerItemsLabel(std::int64_t count)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    return std::string(digits, end) + " smaller items";
}

class Builder {
public:
    Builder(const FileTree& tree, std::int64_t maxDepth, std::int64_t tileLimit)
        : tree_(tree), maxDepth_(maxDepth), tileLimit_(tileLimit)
    {
    }

    // Lays out `count` items, `itemAt(k)` giving item k, largest first, with `total` bytes in all.
    template <class ItemAt>
    void layOut(std::size_t count, ItemAt itemAt, std::uint64_t total, std::int64_t parent, std::int64_t depth,
                const TreemapRect& rect)
    {
        const double area = rect.width * rect.height;
        // A rectangle with two negative sides has a positive product but no room.
        if (count == 0 || !(area > minimumTileArea) || !(rect.width > 0) || !(rect.height > 0)) return;
        if (total == 0) return;

        // Decide what to keep before making any tile of this level. The items come largest first, so
        // once one is too small or over the limit, so is every item after it: the kept items are the
        // leading ones and the rest is gathered without being looked at one by one.
        const std::int64_t tilesBefore = static_cast<std::int64_t>(tiles_.size());
        const double areaPerByte = area / static_cast<double>(total);
        std::vector<Item> kept;
        std::uint64_t keptBytes = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const Item item = itemAt(k);
            if (!(areaPerByte * static_cast<double>(item.bytes) >= minimumTileArea) ||
                tilesBefore + static_cast<std::int64_t>(kept.size()) >= tileLimit_)
                break;
            kept.push_back(item);
            keptBytes += item.bytes;
        }
        if (kept.size() < count)
            kept.push_back({Item::What::smallerItems, static_cast<std::int64_t>(count - kept.size()), total - keptBytes});

        std::vector<double> weights;
        weights.reserve(kept.size());
        for (const Item& item : kept) weights.push_back(static_cast<double>(item.bytes));
        const std::vector<TreemapRect> rects = TreemapLayout::squarify(weights, rect);

        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Item& item = kept[k];
            const TreemapRect& r = rects[k];
            if (!(r.width * r.height > 0)) continue;
            switch (item.what) {
            case Item::What::smallerItems:
                addSynthetic(TreemapTile::Content::smallerItems(parent, item.value), r, depth, item.bytes,
                             smallerItemsLabel(item.value));
                break;
            case Item::What::notMeasured:
                addSynthetic(TreemapTile::Content::notMeasured(item.value), r, depth, item.bytes, "Not measured");
                break;
            case Item::What::node:
                addNode(item.value, r, depth);
                break;
            }
        }
    }

    // Lays out the children of an attached folder, whose child list runs largest first and whose
    // size is the sum of its children's.
    void layOutChildren(std::int64_t folder, std::int64_t depth, const TreemapRect& rect)
    {
        const auto children = tree_.children(folder);
        if (children.empty()) return;
        const auto& bytes = tree_.allocatedBytes();
        layOut(
            children.size(),
            [&](std::size_t k) { return Item{Item::What::node, children[k], bytes[children[k]]}; },
            tree_.allocated(folder), folder, depth, rect);
    }

    std::vector<TreemapTile> take() && { return std::move(tiles_); }

private:
    void addSynthetic(TreemapTile::Content content, const TreemapRect& r, std::int64_t depth, std::uint64_t bytes,
                      std::string label)
    {
        tiles_.push_back({nextId_--, content, r, depth, bytes, FileKind::other, std::move(label), false});
    }

    void addNode(std::int64_t node, const TreemapRect& r, std::int64_t depth)
    {
        const bool opens = r.width > openingSide && r.height > openingSide && isPlainFolder(tree_, node) &&
                           depth < maxDepth_ && tree_.descendantCounts()[static_cast<std::size_t>(node)] != 0 &&
                           static_cast<std::int64_t>(tiles_.size()) < tileLimit_;
        tiles_.push_back({node, TreemapTile::Content::node(node), r, depth, tree_.allocated(node),
                          opens ? FileKind::folder : attachedKind(tree_, node), tree_.name(node), opens});
        if (opens)
            layOutChildren(node, depth + 1,
                           {r.x + padding, r.y + headerHeight, r.width - 2 * padding, r.height - (headerHeight + padding)});
    }

    const FileTree& tree_;
    const std::int64_t maxDepth_;
    const std::int64_t tileLimit_;
    std::vector<TreemapTile> tiles_;
    std::int64_t nextId_ = -1;
};

} // namespace

std::vector<TreemapTile> tiles(const FileTree& tree, std::int64_t focus, const TreemapRect& rect,
                               std::int64_t maxDepth, const std::optional<Coverage>& coverage,
                               std::int64_t tileLimit)
{
    ORLET_CHECK(focus >= 0 && (focus < tree.count() || focus == 0), "treemap focus outside the tree");
    // Only attached children count; a detached folder has none.
    if (!tree.isAttached(focus)) return {};

    Builder builder(tree, maxDepth, tileLimit);
    if (focus == 0 && coverage && coverage->used > coverage->measured) {
        // The used space the scan did not reach takes its place among the children by size, after
        // children of the same size.
        const auto children = tree.children(focus);
        std::vector<Item> items;
        items.reserve(children.size() + 1);
        std::uint64_t total = 0;
        for (const std::uint32_t child : children) {
            items.push_back({Item::What::node, child, tree.allocatedBytes()[child]});
            total += items.back().bytes;
        }
        items.push_back({Item::What::notMeasured, coverage->unreadableEntries, coverage->used - coverage->measured});
        total += items.back().bytes;
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.bytes > b.bytes; });
        builder.layOut(items.size(), [&](std::size_t k) { return items[k]; }, total, focus, 0, rect);
    } else {
        builder.layOutChildren(focus, 0, rect);
    }
    return std::move(builder).take();
}

std::optional<TreemapTile> hit(std::span<const TreemapTile> tiles, double x, double y)
{
    for (auto tile = tiles.rbegin(); tile != tiles.rend(); ++tile)
        if (tile->rect.contains(x, y)) return *tile;
    return std::nullopt;
}

FileKind representativeKind(const FileTree& tree, std::int64_t node)
{
    ORLET_CHECK(node >= 0 && node < tree.count(), "node index outside the tree");
    // A detached folder's children are detached too, so it counts as empty.
    if (isPlainFolder(tree, node) && !tree.isAttached(node)) return FileKind::folder;
    return attachedKind(tree, node);
}

} // namespace OrletCore::TreemapModel
