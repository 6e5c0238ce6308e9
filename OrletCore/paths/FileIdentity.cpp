#include "OrletCore/paths/FileIdentity.hpp"

#include "OrletCore/paths/FileStamp.hpp"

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

} // namespace OrletCore
