#pragma once

#include "OrletCore/support/RawTable.hpp"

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

inline constexpr RawTable<AllowedRoot, std::string_view, 3> table{{{
    {AllowedRoot::homeItem, "homeItem"},
    {AllowedRoot::applicationBundle, "applicationBundle"},
    {AllowedRoot::leftover, "leftover"},
}}};
static_assert(table.isWellFormed());

inline constexpr auto allCases = table.allCases();

constexpr std::string_view rawName(AllowedRoot root) { return table.raw(root); }

// An unknown raw name decodes to nothing.
constexpr std::optional<AllowedRoot> fromRawName(std::string_view name) { return table.fromRaw(name); }

} // namespace AllowedRoots
} // namespace OrletCore
