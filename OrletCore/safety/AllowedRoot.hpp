#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OrletCore {

// The placement rule a path is checked under, stored by raw name.
enum class AllowedRoot {
    homeItem,          // an item in the home folder, at least two levels down
    applicationBundle, // an application bundle in an application folder, or one plain folder down
    leftover,          // a direct child of one of the leftover folders
};

namespace AllowedRoots {

inline constexpr std::array<AllowedRoot, 3> allCases = {
    AllowedRoot::homeItem, AllowedRoot::applicationBundle, AllowedRoot::leftover};

constexpr std::string_view rawName(AllowedRoot root)
{
    switch (root) {
    case AllowedRoot::homeItem: return "homeItem";
    case AllowedRoot::applicationBundle: return "applicationBundle";
    case AllowedRoot::leftover: break;
    }
    return "leftover";
}

// An unknown raw name decodes to nothing.
constexpr std::optional<AllowedRoot> fromRawName(std::string_view name)
{
    for (const AllowedRoot root : allCases)
        if (rawName(root) == name) return root;
    return std::nullopt;
}

} // namespace AllowedRoots
} // namespace OrletCore
