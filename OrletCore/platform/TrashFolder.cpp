/*
 * Builds the Trash paths, both subfolders from one base, with the home form going through the same
 * function.
 */
#include "OrletCore/platform/TrashFolder.hpp"

#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/support/PathComponents.hpp"

namespace OrletCore::platform {

TrashFolder TrashFolder::in(const std::string& dataHome)
{
    std::string base = PathComponents::appending(dataHome, "Trash");
    std::string files = PathComponents::appending(base, "files");
    std::string info = PathComponents::appending(base, "info");
    // Moved only now, since the other two are built from base.
    return {std::move(base), std::move(files), std::move(info)};
}

TrashFolder TrashFolder::ofHome(const std::string& home)
{
    return in(dataHome(home));
}

} // namespace OrletCore::platform
