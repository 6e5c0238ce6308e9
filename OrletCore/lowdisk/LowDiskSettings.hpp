#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OrletCore {

// The user's choice for the low-disk alert, stored by the application as a preference.
struct LowDiskSettings {
    static constexpr std::uint64_t defaultThreshold = 10'000'000'000; // 10 GB

    bool enabled = false;
    std::uint64_t threshold = defaultThreshold; // the alert fires while free space is below it, in bytes

    friend bool operator==(const LowDiskSettings&, const LowDiskSettings&) = default;

    // {"enabled": true or false, "threshold": an integer number of bytes}.
    nlohmann::json toJson() const;
    // Both keys are required: "enabled" a JSON boolean and "threshold" a JSON integer from 0 to
    // 2^64 - 1 (not -1, 1.5 or "10"); other keys are ignored. Nothing for anything else.
    static std::optional<LowDiskSettings> fromJson(const nlohmann::json& value);

    // The stored preference: the compact JSON text, and reading it back (nothing when the text is
    // not JSON or does not decode; the application then uses the defaults).
    std::string encoded() const;
    static std::optional<LowDiskSettings> decode(std::string_view data);
};

} // namespace OrletCore
