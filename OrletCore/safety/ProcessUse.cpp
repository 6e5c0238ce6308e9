/*
 * Turns a process's identifier and name into a JSON object and reads such an object back.
 */
#include "OrletCore/safety/ProcessUse.hpp"

#include "OrletCore/support/Json.hpp"

#include <limits>

namespace OrletCore {

nlohmann::json ProcessUse::toJson() const
{
    return {{"pid", pid}, {"name", name}};
}

std::optional<ProcessUse> ProcessUse::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    const std::int64_t pid = read.signedNumber("pid");
    std::string name = read.text("name");
    // The identifier is read as 64 bits so that one outside 32 bits is noticed here, before the
    // cast could change its value.
    if (!read.ok() || pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return ProcessUse{static_cast<std::int32_t>(pid), std::move(name)};
}

} // namespace OrletCore
