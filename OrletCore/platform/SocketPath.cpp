#include "OrletCore/platform/SocketPath.hpp"

#include "OrletCore/platform/ProcessTable.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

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

std::string pathInHeldFolder(int folderFd, const std::string& name)
{
    return ownDescriptorPath(folderFd) + "/" + name;
}

} // namespace OrletCore::platform
