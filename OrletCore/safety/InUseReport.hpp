#pragma once

#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace OrletCore {

// The answer of one in-use check.
struct InUseReport {
    std::vector<ProcessUse> users;        // those found live first, then those found only mapped
    std::int64_t uncheckedProcesses = 0;  // other processes whose open files could not be read

    friend bool operator==(const InUseReport&, const InUseReport&) = default;

    bool isInUse() const { return !users.empty(); }

    // "In use by N1 (pid P1), N2 (pid P2), N3 (pid P3) and 2 more": the first three users, then
    // the number of the others.
    std::string reason() const;
};

} // namespace OrletCore
