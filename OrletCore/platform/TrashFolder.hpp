#pragma once

#include <string>

namespace OrletCore::platform {

// The home Trash as freedesktop.org defines it for Linux desktops.
struct TrashFolder {
    std::string base;  // dataHome + "/Trash"
    std::string files; // base + "/files": the trashed items
    std::string info;  // base + "/info": one NAME.trashinfo per item

    static TrashFolder in(const std::string& dataHome);
    static TrashFolder ofHome(const std::string& home); // under platform::dataHome(home)
};

std::string trashFolderIn(const std::string& dataHome);

} // namespace OrletCore::platform
