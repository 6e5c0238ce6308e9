#pragma once

#include "OrletCore/scanning/FileKind.hpp"
#include "OrletCore/treemap/TreemapRect.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace OrletCore {

// One rectangle the map draws.
struct TreemapTile {
    // What a tile stands for.
    struct Content {
        struct Node {
            std::int64_t index; // a file, package or folder of the tree
            friend bool operator==(const Node&, const Node&) = default;
        };
        struct SmallerItems {
            std::int64_t parent; // the folder whose children were gathered
            std::int64_t count;  // how many were gathered
            friend bool operator==(const SmallerItems&, const SmallerItems&) = default;
        };
        struct NotMeasured {
            std::int64_t unreadable; // the coverage's unreadable entries
            friend bool operator==(const NotMeasured&, const NotMeasured&) = default;
        };

        std::variant<Node, SmallerItems, NotMeasured> value;

        static Content node(std::int64_t index) { return {Node{index}}; }
        static Content smallerItems(std::int64_t parent, std::int64_t count) { return {SmallerItems{parent, count}}; }
        static Content notMeasured(std::int64_t unreadable) { return {NotMeasured{unreadable}}; }

        // The node index of a node tile, nullptr for the other tiles.
        const std::int64_t* nodeIndex() const
        {
            const auto* node = std::get_if<Node>(&value);
            return node != nullptr ? &node->index : nullptr;
        }

        friend bool operator==(const Content&, const Content&) = default;
    };

    std::int64_t id = 0;       // the node index of a node tile; -1, -2, ... for the others
    Content content{};
    TreemapRect rect{};        // in the coordinates of the rectangle the tiles were made for
    std::int64_t depth = 0;    // 0 for the focused folder's own children, 1 inside those, ...
    std::uint64_t bytes = 0;   // the size on disk the tile stands for
    FileKind kind = FileKind::other; // the colour kind
    std::string label;
    bool showsChildren = false; // an opened folder: its children are drawn inside, below its header

    friend bool operator==(const TreemapTile&, const TreemapTile&) = default;
};

} // namespace OrletCore
