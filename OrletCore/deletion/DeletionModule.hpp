/*
 * Names the producers of deletion items and converts between the enum and its stored text. The
 * reverse lookup walks the case list and compares through the forward mapping, so the two
 * directions agree, but a case added to the enum and not to the list would not decode.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OrletCore {

// Which producer built a deletion item, stored by raw name.
enum class DeletionModule {
    map,
    largeOld,
    duplicates,
    uninstall,
    emptyFolders,
    brokenShortcuts,
};

namespace DeletionModules {

inline constexpr std::array<DeletionModule, 6> allCases = {
    DeletionModule::map,       DeletionModule::largeOld,     DeletionModule::duplicates,
    DeletionModule::uninstall, DeletionModule::emptyFolders, DeletionModule::brokenShortcuts,
};

constexpr std::string_view rawName(DeletionModule module)
{
    switch (module) {
    case DeletionModule::map: return "map";
    case DeletionModule::largeOld: return "largeOld";
    case DeletionModule::duplicates: return "duplicates";
    case DeletionModule::uninstall: return "uninstall";
    case DeletionModule::emptyFolders: return "emptyFolders";
    // This case leaves the switch so that the function returns on every path; a value outside the
    // enum would get this name too.
    case DeletionModule::brokenShortcuts: break;
    }
    return "brokenShortcuts";
}

// An unknown raw name decodes to nothing.
constexpr std::optional<DeletionModule> fromRawName(std::string_view name)
{
    for (const DeletionModule module : allCases)
        if (rawName(module) == name) return module;
    return std::nullopt;
}

} // namespace DeletionModules
} // namespace OrletCore
