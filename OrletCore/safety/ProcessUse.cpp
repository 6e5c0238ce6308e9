#include "OrletCore/safety/ProcessUse.hpp"

#include <limits>

namespace OrletCore {

nlohmann::ordered_json ProcessUse::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["pid"] = pid;
    json["name"] = name;
    return json;
}

std::optional<ProcessUse> ProcessUse::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return std::nullopt;
    const auto pid = json.find("pid");
    const auto name = json.find("name");
    if (pid == json.end() || name == json.end() || !pid->is_number_integer() || !name->is_string())
        return std::nullopt;
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (pid->is_number_unsigned()) {
        if (pid->get<std::uint64_t>() > static_cast<std::uint64_t>(highest)) return std::nullopt;
    } else {
        const auto value = pid->get<std::int64_t>();
        if (value < lowest || value > highest) return std::nullopt;
    }
    return ProcessUse{pid->get<std::int32_t>(), name->get<std::string>()};
}

} // namespace OrletCore
