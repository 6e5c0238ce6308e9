#include "OrletCore/scanning/Coverage.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace OrletCore {
namespace {

std::optional<std::uint64_t> unsignedMember(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    if (!found->is_number_unsigned() && found->get<std::int64_t>() < 0) return std::nullopt;
    return found->get<std::uint64_t>();
}

std::optional<std::int64_t> signedMember(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return found->get<std::int64_t>();
}

} // namespace

nlohmann::json Coverage::toJson() const
{
    return {{"used", used},
            {"measured", measured},
            {"unreadableEntries", unreadableEntries},
            {"cloudFilesNotDownloaded", cloudFilesNotDownloaded},
            {"otherVolumesSkipped", otherVolumesSkipped}};
}

std::optional<Coverage> Coverage::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return std::nullopt;
    const auto used = unsignedMember(json, "used");
    const auto measured = unsignedMember(json, "measured");
    const auto unreadable = signedMember(json, "unreadableEntries");
    const auto cloud = signedMember(json, "cloudFilesNotDownloaded");
    const auto otherVolumes = signedMember(json, "otherVolumesSkipped");
    if (!used || !measured || !unreadable || !cloud || !otherVolumes) return std::nullopt;
    return Coverage(*used, *measured, *unreadable, *cloud, *otherVolumes);
}

} // namespace OrletCore
