#pragma once

#include <cstdint>
#include <string>

// Byte counts as the short texts every screen shows, in decimal units (1 KB = 1,000 bytes), with
// "." as the decimal point whatever the user's locale.
namespace OrletCore::ByteFormat {

struct Parts {
    std::string value;
    std::string unit;
    friend bool operator==(const Parts&, const Parts&) = default;
};

std::string string(std::uint64_t bytes);

// A difference: negative values begin with the minus sign U+2212; no plus sign.
std::string signedString(std::int64_t bytes);

// `string` cut at its last space into the number and the unit.
Parts parts(std::uint64_t bytes);

} // namespace OrletCore::ByteFormat
