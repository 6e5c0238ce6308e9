#pragma once

#include "OrletCore/platform/PinnedProcess.hpp"
#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// Finds the running copies of an application bundle and asks them to quit the way the user would:
// SIGTERM, through a process descriptor, only to processes of the calling user whose executable
// lies inside the bundle, never to this process, never by name and never forced. Each process
// may save its work, ask its user or refuse.
struct AppQuitter {
    AppQuitter() = delete;

    // A bundle's path in the two forms an executable is compared with: as given, standardised
    // ("." and ".." and repeated or trailing slashes taken out without asking the disk), and its
    // real visible form when it resolves.
    struct Bundle {
        std::string given;
        std::optional<std::string> real;

        static Bundle of(const std::string& path);
        bool contains(const std::string& executable) const;
    };

    // What decides whether a process may be asked to quit.
    struct Process {
        std::int32_t pid = 0;
        std::optional<OrletCore::platform::ProcessOwner> owner;
        std::optional<std::string> executable;
    };

    // Another process than `self`, whose real, effective and saved users are all `user`, and whose
    // executable the bundle contains. A fact that cannot be read refuses.
    static bool mayAsk(const Process& process, const Bundle& bundle, std::uint32_t user, std::int32_t self);

    // The processes `quit` would ask, in the process table's order.
    static std::vector<OrletCore::ProcessUse> runningApplications(const std::string& bundlePath);

    // Asks each of them to quit, every one of them also after one has accepted; true when at
    // least one request was delivered. Does not wait for them to end.
    static bool quit(const std::string& bundlePath);
};

} // namespace VeltraneOrlet
