/*
 * Turns the settings into compact JSON text and back. Decoding goes from text to JSON value to
 * settings, and yields nothing as soon as either stage fails.
 */
#include "OrletCore/lowdisk/LowDiskSettings.hpp"

#include "OrletCore/support/Json.hpp"

namespace OrletCore {

nlohmann::json LowDiskSettings::toJson() const
{
    return {{"enabled", enabled}, {"threshold", threshold}};
}

std::optional<LowDiskSettings> LowDiskSettings::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    const LowDiskSettings settings{.enabled = read.boolean("enabled"), .threshold = read.unsignedNumber("threshold")};
    // The reads above return plain values, so a missing or mistyped member shows only here.
    if (!read.ok()) return std::nullopt;
    return settings;
}

std::string LowDiskSettings::encoded() const
{
    // Two plain members cannot fail to encode.
    return Json::writeCompact(toJson()).value_or("");
}

std::optional<LowDiskSettings> LowDiskSettings::decode(std::string_view data)
{
    const auto value = Json::parse(data);
    if (!value) return std::nullopt;
    return fromJson(*value);
}

} // namespace OrletCore
