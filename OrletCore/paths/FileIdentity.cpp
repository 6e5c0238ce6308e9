/*
 * Takes device and inode from one FileStamp::of call, so both belong to the same lstat result, and
 * writes them as text or JSON.
 */
#include "OrletCore/paths/FileIdentity.hpp"

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/support/Json.hpp"

namespace OrletCore {

std::string FileIdentity::description() const
{
    return std::to_string(device) + ":" + std::to_string(inode);
}

std::optional<FileIdentity> FileIdentity::of(const std::string& path)
{
    const auto stamp = FileStamp::of(path);
    if (!stamp) return std::nullopt;
    return stamp->identity;
}

nlohmann::json FileIdentity::toJson() const
{
    return {{"device", device}, {"inode", inode}};
}

std::optional<FileIdentity> FileIdentity::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    FileIdentity identity{.device = read.unsignedNumber("device"), .inode = read.unsignedNumber("inode")};
    // Asked once after both keys were read, so a failure on either one rejects the whole identity.
    if (!read.ok()) return std::nullopt;
    return identity;
}

} // namespace OrletCore
