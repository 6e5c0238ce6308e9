#include "OrletCore/deletion/LiveTrash.hpp"

#include "OrletCore/platform/FreedesktopTrash.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/support/Text.hpp"

#include <chrono>

namespace OrletCore {

TrashMove LiveTrash::moveToTrash(const std::string& path, const FileIdentity& approved) const
{
    const auto trash = platform::FreedesktopTrash::ofHome(platform::homeFolder());
    if (!Text::isValidUtf8(trash.folder().files)) return TrashMove::failed(std::string(trashPathNotText));
    auto result = trash.moveToTrash(path, platform::FreedesktopTrash::Identity{approved.device, approved.inode},
                                    std::chrono::system_clock::now(), beforeRename_);
    if (result.foreignItemMoved) return TrashMove::foreign(std::move(result.description));
    if (!result.location) return TrashMove::failed(std::move(result.description));
    if (result.location->empty()) return TrashMove::failed(std::string(noLocation));
    return TrashMove::movedTo(std::move(*result.location));
}

} // namespace OrletCore
