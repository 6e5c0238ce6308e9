#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace OrletCore {

// How the program recognises an item again, whatever its path is now: device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // The device in decimal, ":", the inode in decimal.
    std::string description() const;

    // The identity of the item at a path, without following a symbolic link in the last
    // component; nothing when the path cannot be examined.
    static std::optional<FileIdentity> of(const std::string& path);

    // {"device": …, "inode": …}; reading needs both keys.
    nlohmann::json toJson() const;
    static std::optional<FileIdentity> fromJson(const nlohmann::json& value);
};

} // namespace OrletCore

template <>
struct std::hash<OrletCore::FileIdentity> {
    std::size_t operator()(const OrletCore::FileIdentity& id) const noexcept
    {
        const std::uint64_t mixed = id.inode * 0x9E3779B97F4A7C15ull ^ (id.device + 0x632BE59BD9B4E019ull);
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};
