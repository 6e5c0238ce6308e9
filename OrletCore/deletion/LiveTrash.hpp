#pragma once

#include "OrletCore/deletion/TrashOperations.hpp"
#include "OrletCore/platform/FreedesktopTrash.hpp"

#include <string_view>
#include <utility>

namespace OrletCore {

// The production move: into the current user's home Trash (platform::FreedesktopTrash), found
// afresh for every move.
class LiveTrash final : public TrashOperations {
public:
    static constexpr std::string_view noLocation = "The system did not report where the item went";
    // The journal holds text: an item whose place in the Trash it cannot write is not moved.
    static constexpr std::string_view trashPathNotText =
        "The Trash folder's path is not valid UTF-8, so the journal could not record where the item went";

    // `beforeRename` is called in the window between the last check of an item and its rename
    // (tests swap items there).
    explicit LiveTrash(platform::FreedesktopTrash::BeforeRename beforeRename = {}) : beforeRename_(std::move(beforeRename)) {}

    // Writes and flushes the item's info file under no name, for its move to link.
    std::unique_ptr<Prepared> prepare(const std::string& path) const override;
    // files/NAME in the home Trash, NAME shortened to fit beside its info file.
    std::size_t locationBytesAtMost(const std::string& path) const override;
    TrashMove moveToTrash(const std::string& path, const FileIdentity& approved) const override;
    TrashMove moveToTrash(const std::string& path, const FileIdentity& approved, const Prepared* prepared) const override;

private:
    platform::FreedesktopTrash::BeforeRename beforeRename_;
};

} // namespace OrletCore
