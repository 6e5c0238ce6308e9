#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OrletCore {

// What a running scan reports: the counts so far and the root's direct entries with their sizes.
struct ScanProgress {
    struct TopLevel {
        std::string name;       // decoded, invalid sequences replaced
        std::uint64_t bytes = 0; // allocated bytes found so far in and under the entry
        bool isFolder = false;

        // Names compare under canonical equivalence.
        friend bool operator==(const TopLevel& a, const TopLevel& b);
    };

    std::int64_t entries = 0;     // directory entries listed so far (the root is not one)
    std::uint64_t bytes = 0;      // allocated bytes of listed entries with fewer than two links
    std::int64_t unreadable = 0;  // unreadable folders and entries met so far
    double elapsed = 0;           // seconds since the scan's workers started
    std::vector<TopLevel> topLevel; // largest first; equal sizes in the order the root listed them

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

} // namespace OrletCore
