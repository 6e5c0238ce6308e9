#pragma once

#include <string>

namespace OrletCore {

// One entry of a Library folder that belongs to an application.
struct Leftover {
    std::string path;   // the entry's full path; identifies it
    std::string folder; // the user's leftover folder as named in the table ("Caches",
                        // "Preferences/ByHost"), or "/Library/" and the system folder's name
    bool needsAdmin = false;    // found in the system Library: shown, never moved
    bool isLaunchAgent = false; // the user's "LaunchAgents", or a system folder named "Launch…"

    friend bool operator==(const Leftover&, const Leftover&) = default;
};

} // namespace OrletCore
