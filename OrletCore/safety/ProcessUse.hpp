#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore {

// A process that uses a path.
struct ProcessUse {
    std::int32_t pid = 0;
    std::string name; // the kernel's command name, or "pid " and the identifier when unreadable

    friend bool operator==(const ProcessUse&, const ProcessUse&) = default;

    // {"name": string, "pid": number}.
    nlohmann::json toJson() const;

    // Both keys are required; a missing key, a wrong type or a pid outside 32 bits gives nothing.
    static std::optional<ProcessUse> fromJson(const nlohmann::json& json);
};

} // namespace OrletCore
