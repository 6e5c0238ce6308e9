#pragma once

#include <string>

namespace OrletCore::platform {

// The home Trash as freedesktop.org defines it for Linux desktops. `in` is the one place that
// says where it lies; the safety policy, the live Trash and put back all go through it.
struct TrashFolder {
    std::string base;  // dataHome + "/Trash"
    std::string files; // base + "/files": the trashed items
    std::string info;  // base + "/info": one NAME.trashinfo per item

    static TrashFolder in(const std::string& dataHome);
    static TrashFolder ofHome(const std::string& home); // in(platform::dataHome(home))
};

} // namespace OrletCore::platform
