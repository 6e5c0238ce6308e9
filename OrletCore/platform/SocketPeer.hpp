#pragma once

#include <cstdint>
#include <optional>

namespace OrletCore::platform {

// The user a connected local socket's other end runs as, from the kernel's record of it; nothing
// when the descriptor is no such socket.
std::optional<std::uint32_t> socketPeerUser(int fd);

// The user this process runs as (its effective user).
std::uint32_t currentUser();

} // namespace OrletCore::platform
