#pragma once

#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// The answer of one in-use check.
struct InUseReport {
    std::vector<ProcessUse> users;        // those found live first, then those found only mapped
    std::int64_t uncheckedProcesses = 0;  // other processes whose open files could not be read
    // The kernel counts an open of the file elsewhere that no process read showed: one of a
    // process left unread, of one that moved out of sight, or the kernel's own.
    bool openElsewhere = false;
    // This program runs in a sandbox of its own (a PID namespace other than the initial one), and
    // the processes outside it could not be checked at all.
    bool uncheckedOutsideSandbox = false;

    friend bool operator==(const InUseReport&, const InUseReport&) = default;

    bool isInUse() const { return !users.empty() || openElsewhere; }

    // "In use by N1 (pid P1), N2 (pid P2), N3 (pid P3) and 2 more": the first three users, then
    // the number of the others. Without users, for a file open elsewhere, `openElsewhereReason`,
    // followed by what could not be checked, if anything: "Another program has it open; 2
    // processes could not be checked", "…; processes outside this program's sandbox could not be
    // checked", or both ("…; 2 processes, and those outside this program's sandbox, could not be
    // checked").
    std::string reason() const;

    static constexpr std::string_view openElsewhereReason = "Another program has it open";
};

} // namespace OrletCore
