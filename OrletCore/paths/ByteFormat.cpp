/*
 * Picks a decimal unit from the whole byte count, then prints the scaled value with that unit's
 * fixed number of decimals. The signed and the split forms both build on that one text.
 */
#include "OrletCore/paths/ByteFormat.hpp"

#include <charconv>

namespace OrletCore::ByteFormat {
namespace {

std::string fixed(double value, int decimals, const char* unit)
{
    // Ample room: the largest count, 2^64 - 1, prints as 18446744.07 in TB.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("?");
    text += ' ';
    text += unit;
    return text;
}

} // namespace

std::string string(std::uint64_t n)
{
    const double d = static_cast<double>(n);
    if (n <= 999) return std::to_string(n) + " B";
    // The unit is chosen before rounding, so 999,999 gives "1000 KB" and 1,000,000 gives "1 MB".
    if (n <= 999'999) return fixed(d / 1e3, 0, "KB");
    if (n <= 999'999'999) return fixed(d / 1e6, 0, "MB");
    if (n <= 999'999'999'999) return fixed(d / 1e9, 1, "GB");
    return fixed(d / 1e12, 2, "TB");
}

std::string signedString(std::int64_t n)
{
    if (n >= 0) return string(static_cast<std::uint64_t>(n));
    // The magnitude through unsigned negation, so the most negative value is shown too.
    return "\u2212" + string(0 - static_cast<std::uint64_t>(n));
}

Parts parts(std::uint64_t n)
{
    const std::string text = string(n);
    // "1.5 GB" splits into "1.5" and "GB".
    const std::size_t space = text.rfind(' ');
    if (space == std::string::npos) return {text, ""};
    return {text.substr(0, space), text.substr(space + 1)};
}

} // namespace OrletCore::ByteFormat
