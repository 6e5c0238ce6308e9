#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace OrletCore::ContentPartition {

// Reads one member's piece of bytes into `into`: the count read, or nothing when the member
// cannot be read, which leaves it out of every set.
using ReadPiece = std::function<std::optional<std::size_t>(std::uint32_t member, std::span<char> into)>;

// Buffers a split reuses from one call to the next.
struct Workspace {
    std::vector<char> batch;
    std::vector<char> held;
    std::vector<char> scratch;
};

// Splits a set of members (numbers, in order) into the sets whose pieces hold the same bytes:
// in the order of their first members, each keeping the given order. Members whose piece cannot
// be read are left out. The pieces are read in batches that, with the bytes kept of each new
// set's first member, fit `bufferBytes`; a hash only narrows down which sets to compare with.
// Should more sets appear than their first pieces fit, a set's first piece is read again
// to be compared.
std::vector<std::vector<std::uint32_t>> split(std::span<const std::uint32_t> set, std::size_t pieceBytes,
                                              std::size_t bufferBytes, const ReadPiece& read, Workspace& workspace);

} // namespace OrletCore::ContentPartition
