#include "OrletCore/platform/TrashFolder.hpp"

#include "OrletCore/platform/HomeFolder.hpp"

namespace OrletCore::platform {

std::string trashFolderIn(const std::string& dataHome)
{
    return dataHome + "/Trash";
}

TrashFolder TrashFolder::in(const std::string& dataHome)
{
    const std::string base = trashFolderIn(dataHome);
    return {base, base + "/files", base + "/info"};
}

TrashFolder TrashFolder::ofHome(const std::string& home)
{
    return in(dataHome(home));
}

} // namespace OrletCore::platform
