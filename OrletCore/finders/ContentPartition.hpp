#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace OrletCore::ContentPartition {

// Reads one member's piece of bytes into `into`: the count read, or nothing when the member
// cannot be read, which leaves it out of every set. Called from several threads at once, each
// for other members; a member may be read again.
using ReadPiece = std::function<std::optional<std::size_t>(std::uint32_t member, std::span<char> into)>;

// Splits a set of members (numbers, in order) into the sets whose pieces hold the same bytes:
// in the order of their first members, each keeping the given order. Members whose piece cannot
// be read are left out.
//
// Each piece is compared as soon as it is read, first with the set the previous member joined,
// then, through a hash that only narrows the search, with the first piece of every set of equal
// hash. The first pieces are kept while they fit `bufferBytes`; a set whose first piece did not
// fit has that piece read again to be compared. With `threads` above 1, a large set is split in
// slices on that many threads and the slices' sets are joined in order.
std::vector<std::vector<std::uint32_t>> split(std::span<const std::uint32_t> set, std::size_t pieceBytes,
                                              std::size_t bufferBytes, std::size_t threads, const ReadPiece& read);

} // namespace OrletCore::ContentPartition
