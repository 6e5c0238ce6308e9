#pragma once

#include "OrletCore/paths/FileStamp.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace OrletCore {

// The duplicate copy that stays when its twins move: the trasher refuses to move a twin when this
// copy changed or is gone.
struct KeptCopy {
    std::string path; // the visible path of the copy that stays
    FileStamp stamp;  // its stamp when the user confirmed

    friend bool operator==(const KeptCopy&, const KeptCopy&) = default;

    // Whether a fresh stamp of the copy's path shows the copy as it was: unchanged by the stamp's
    // rule, and with the same change time, which moves on with an edit even when the
    // modification time is set back after it.
    bool isUnchanged(const FileStamp& fresh) const;

    // {"path": …, "stamp": …}
    nlohmann::json toJson() const;
};

} // namespace OrletCore
