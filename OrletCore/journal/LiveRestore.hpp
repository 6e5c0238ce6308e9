#pragma once

#include "OrletCore/journal/RestoreOperations.hpp"
#include "OrletCore/platform/FreedesktopTrash.hpp"

#include <utility>

namespace OrletCore {

// The production move out of the Trash (platform::FreedesktopTrash::moveOutOfTrash): a rename
// that never replaces what appeared at the destination and never copies across devices, of the
// expected file only (checked right before the rename and on arrival); the item's info file goes
// with a successful move.
class LiveRestore final : public RestoreOperations {
public:
    // `beforeRename` is called in the window between the last check of the item and its rename
    // (tests swap items there).
    explicit LiveRestore(platform::FreedesktopTrash::BeforeRename beforeRename = {})
        : beforeRename_(std::move(beforeRename))
    {
    }

    std::error_code move(const std::string& from, const std::string& to, const FileIdentity& expected) const override;

private:
    platform::FreedesktopTrash::BeforeRename beforeRename_;
};

} // namespace OrletCore
