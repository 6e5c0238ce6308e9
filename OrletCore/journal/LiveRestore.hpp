#pragma once

#include "OrletCore/journal/RestoreOperations.hpp"

namespace OrletCore {

// The production move out of the Trash (platform::FreedesktopTrash::moveOutOfTrash): a rename
// that never replaces what appeared at the destination and never copies across devices; the
// item's info file goes with a successful move.
class LiveRestore final : public RestoreOperations {
public:
    LiveRestore() = default;

    std::error_code move(const std::string& from, const std::string& to) const override;
};

} // namespace OrletCore
