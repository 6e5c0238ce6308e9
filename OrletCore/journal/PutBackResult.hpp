#pragma once

#include <optional>
#include <string>

namespace OrletCore {

// The outcome of putting one journaled item back.
struct PutBackResult {
    std::string title; // the journaled entry's title
    std::string path;  // the journaled entry's original path
    bool restored = false;
    // Why it was not put back; also set when it was but its journal entry could not be written.
    std::optional<std::string> reason = {};

    friend bool operator==(const PutBackResult&, const PutBackResult&) = default;
};

} // namespace OrletCore
