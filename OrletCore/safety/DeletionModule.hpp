#pragma once

#include "OrletCore/support/RawTable.hpp"

#include <optional>
#include <string_view>

namespace OrletCore {

// Which producer built a deletion item, stored by raw name. It lives beside `AllowedRoot`: both
// are written into every journal entry, so the journal reads them without reaching up into
// deletion.
enum class DeletionModule {
    map,
    largeOld,
    duplicates,
    uninstall,
    emptyFolders,
    brokenShortcuts,
};

namespace DeletionModules {

inline constexpr RawTable<DeletionModule, std::string_view, 6> table{{{
    {DeletionModule::map, "map"},
    {DeletionModule::largeOld, "largeOld"},
    {DeletionModule::duplicates, "duplicates"},
    {DeletionModule::uninstall, "uninstall"},
    {DeletionModule::emptyFolders, "emptyFolders"},
    {DeletionModule::brokenShortcuts, "brokenShortcuts"},
}}};
static_assert(table.isWellFormed());

inline constexpr auto allCases = table.allCases();

constexpr std::string_view rawName(DeletionModule module) { return table.raw(module); }

// An unknown raw name decodes to nothing.
constexpr std::optional<DeletionModule> fromRawName(std::string_view name) { return table.fromRaw(name); }

} // namespace DeletionModules
} // namespace OrletCore
