/*
 * Looks up the value of a switch and reads numbers strictly: a text that is not a number from its
 * first character to its last gives nothing, never a partial value.
 */
#include "VeltraneOrlet/Arguments.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace VeltraneOrlet::Arguments {
namespace {

// from_chars takes a leading "-" but not a "+": one "+" before anything but another sign is allowed.
std::string_view withoutPlus(std::string_view text)
{
    // "+5" becomes "5". "+-5" and a lone "+" stay as they are, and from_chars then rejects them
    // for the plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view name)
{
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

std::optional<std::int64_t> integer(std::string_view text)
{
    text = withoutPlus(text);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // The stop position rejects "12px", where parsing ends after 12, and the error rejects
    // 9223372036854775808, one above the largest value.
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(std::string_view text)
{
    text = withoutPlus(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The general format also accepts "inf" and "nan", which the last test turns away.
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace VeltraneOrlet::Arguments
