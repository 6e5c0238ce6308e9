/*
 * Turns screens into their fixed names and back, reading one table for both directions.
 */
#include "VeltraneOrlet/model/Screen.hpp"

namespace VeltraneOrlet {
namespace {
// Indexed by the enum's number, so the names must keep the order of `Screen`: `map` is 1.
constexpr std::array<std::string_view, allScreens.size()> rawValues = {
    "overview", "map", "large", "duplicates", "uninstall", "tidy", "journal",
};
} // namespace

std::string_view rawValue(Screen screen)
{
    return rawValues[static_cast<std::size_t>(screen)];
}

std::optional<Screen> screenFromRawValue(std::string_view text)
{
    for (const Screen screen : allScreens)
        if (rawValue(screen) == text) return screen;
    return std::nullopt;
}

} // namespace VeltraneOrlet
