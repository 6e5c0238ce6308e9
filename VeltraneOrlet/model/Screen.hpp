#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace VeltraneOrlet {

// The main window's screens, in the sidebar's order. Each is known by its raw value, its case name.
enum class Screen : std::uint8_t { overview, map, large, duplicates, uninstall, tidy, journal };

inline constexpr std::array<Screen, 7> allScreens = {Screen::overview, Screen::map,       Screen::large,
                                                     Screen::duplicates, Screen::uninstall, Screen::tidy,
                                                     Screen::journal};

std::string_view rawValue(Screen screen);

// The screen whose raw value is exactly `text` (case-sensitive, whole text); nothing otherwise.
std::optional<Screen> screenFromRawValue(std::string_view text);

} // namespace VeltraneOrlet
