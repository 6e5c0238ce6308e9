/*
 * Moves items into the home Trash through the platform's trash and translates the outcome into the
 * caller's terms. An info file may be prepared ahead and passed to the move; both steps look the
 * Trash up anew.
 */
#include "OrletCore/deletion/LiveTrash.hpp"

#include "OrletCore/platform/FreedesktopTrash.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/support/Text.hpp"

#include <chrono>

namespace OrletCore {

namespace {

struct PreparedInfo final : TrashOperations::Prepared {
    explicit PreparedInfo(platform::FreedesktopTrash::PreparedInfo info) : info(std::move(info)) {}
    platform::FreedesktopTrash::PreparedInfo info;
};

} // namespace

std::unique_ptr<TrashOperations::Prepared> LiveTrash::prepare(const std::string& path) const
{
    const auto trash = platform::FreedesktopTrash::ofHome(platform::homeFolder());
    auto info = trash.prepareInfo(path, std::chrono::system_clock::now());
    if (!info) return nullptr;
    return std::make_unique<PreparedInfo>(std::move(*info));
}

std::size_t LiveTrash::locationBytesAtMost(const std::string&) const
{
    const auto trash = platform::FreedesktopTrash::ofHome(platform::homeFolder());
    // The folder's length, one byte for the "/" and the longest name allowed; the item's path
    // plays no part.
    return trash.folder().files.size() + 1 + platform::FreedesktopTrash::maxNameBytes;
}

TrashMove LiveTrash::moveToTrash(const std::string& path, const FileIdentity& approved) const
{
    return moveToTrash(path, approved, nullptr);
}

TrashMove LiveTrash::moveToTrash(const std::string& path, const FileIdentity& approved, const Prepared* prepared) const
{
    const auto trash = platform::FreedesktopTrash::ofHome(platform::homeFolder());
    // Tested before the move, since afterwards the item would already lie where the journal cannot
    // record it.
    if (!Text::isValidUtf8(trash.folder().files)) return TrashMove::failed(std::string(trashPathNotText));
    // The cast gives null both when nothing was prepared and when the object is of another type;
    // the move then goes ahead without prepared info.
    const auto* info = dynamic_cast<const PreparedInfo*>(prepared);
    auto result = trash.moveToTrash(path, platform::FreedesktopTrash::Identity{approved.device, approved.inode},
                                    std::chrono::system_clock::now(), beforeRename_, info ? &info->info : nullptr);
    // Tested before the location, because here something did move and a plain failure would hide
    // that.
    if (result.foreignItemMoved) return TrashMove::foreign(std::move(result.description));
    if (!result.location) return TrashMove::failed(std::move(result.description));
    if (result.location->empty()) return TrashMove::failed(std::string(noLocation));
    return TrashMove::movedTo(std::move(*result.location));
}

} // namespace OrletCore
