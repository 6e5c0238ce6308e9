#pragma once

#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace OrletTest {

// A made-up finalised tree of `nodes` nodes shaped roughly like a home disk: folders of up to
// `maxFanOut` entries, about one in four a folder, a few packages, file sizes from 1 to 4096 bytes
// shifted left by up to `sizeShifts` - 1 bits (20: from a few bytes to gigabytes). Built from a
// fixed seed with integer arithmetic only, so every build and every machine makes the same tree.
inline OrletCore::FileTree syntheticTree(std::int64_t nodes, std::uint64_t seed, std::uint64_t maxFanOut = 60,
                                         std::uint64_t sizeShifts = 20)
{
    using OrletCore::NodeFlags;
    std::uint64_t state = seed;
    const auto next = [&state] { // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    static constexpr const char* extensions[] = {".mov", ".dmg", ".zip", ".pdf", ".txt", ".jpg", ".vmdk", ""};

    OrletCore::FileTreeBuilder builder("/Synthetic");
    builder.addRoot({.flags = NodeFlags::folder});
    std::deque<std::pair<std::int64_t, int>> folders{{0, 0}};
    std::uint64_t serial = 0;
    while (builder.count() < nodes && !folders.empty()) {
        const auto [folder, depth] = folders.front();
        folders.pop_front();
        const std::uint64_t fanOut = 1 + next() % maxFanOut;
        for (std::uint64_t k = 0; k < fanOut && builder.count() < nodes; ++k) {
            const std::uint64_t r = next();
            const std::string serialText = std::to_string(++serial);
            if (depth < 12 && r % 4 == 0) {
                const bool package = r % 40 == 0;
                const std::int64_t child =
                    builder.add(folder, {.name = (package ? "Tool" : "Folder") + serialText + (package ? ".app" : ""),
                                         .flags = package ? NodeFlags::folder | NodeFlags::package : NodeFlags::folder});
                folders.emplace_back(child, depth + 1);
            } else {
                const std::uint64_t size = (1 + (r >> 8) % 4096) << ((r >> 20) % sizeShifts);
                builder.addFile(folder, "file" + serialText + extensions[(r >> 32) % 8], size, size);
            }
        }
    }
    return std::move(builder).finish();
}

} // namespace OrletTest
