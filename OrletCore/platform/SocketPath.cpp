#include "OrletCore/platform/SocketPath.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace OrletCore::platform {

std::size_t socketPathLimit()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

bool isSocketAt(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool listensAt(const std::string& path)
{
    if (path.empty() || path.size() > socketPathLimit()) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    // A local connection is made or refused at once; a full queue answers EAGAIN, as the socket
    // does not wait.
    return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
}

std::string pathInHeldFolder(int folderFd, const std::string& name)
{
    return ownDescriptorPath(folderFd) + "/" + name;
}

} // namespace OrletCore::platform
