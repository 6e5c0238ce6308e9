/*
 * Reads the user ids of a local socket's other end and of this process.
 */
#include "OrletCore/platform/SocketPeer.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace OrletCore::platform {

std::optional<std::uint32_t> socketPeerUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel recorded these when the connection was set up, so a later change of user does not
    // show.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return static_cast<std::uint32_t>(credentials.uid);
}

std::uint32_t currentUser()
{
    return static_cast<std::uint32_t>(::geteuid());
}

} // namespace OrletCore::platform
