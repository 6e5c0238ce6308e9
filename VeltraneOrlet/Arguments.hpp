#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the program reads its switches, for the headless modes and the launch options alike. Never
// depends on the locale.
namespace VeltraneOrlet::Arguments {

// The element right after the first one equal to `name`, whatever it looks like; nothing when the
// switch is absent or last. Later repetitions are never looked at.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view name);

// An optional "+" or "-" and decimal digits, the whole text, in the signed 64-bit range.
std::optional<std::int64_t> integer(std::string_view text);

// A finite number in the standard text form (optional sign, digits, fraction, exponent), the whole
// text; nothing otherwise.
std::optional<double> finiteNumber(std::string_view text);

} // namespace VeltraneOrlet::Arguments
