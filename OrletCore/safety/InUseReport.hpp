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
    // The kernel counts an open of the file elsewhere that no process read showed, nor any
    // process left unread: the kernel's own, or one that moved out of sight.
    bool openElsewhere = false;

    friend bool operator==(const InUseReport&, const InUseReport&) = default;

    bool isInUse() const { return !users.empty() || openElsewhere; }

    // "In use by N1 (pid P1), N2 (pid P2), N3 (pid P3) and 2 more": the first three users, then
    // the number of the others; without users, for a file open elsewhere, `openElsewhereReason`.
    std::string reason() const;

    static constexpr std::string_view openElsewhereReason = "Another program has it open";
};

} // namespace OrletCore
