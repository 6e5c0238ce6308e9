#include "OrletCore/finders/ContentPartition.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace OrletCore::ContentPartition {
namespace {

// Below this many members, a new piece is compared with each set's first piece in turn.
constexpr std::size_t hashFrom = 8;

struct Part {
    std::vector<std::uint32_t> members;
    std::uint64_t hash = 0;
    std::size_t length = 0;
    const char* bytes = nullptr; // the first member's piece, in the batch or kept; null once dropped
};

} // namespace

std::vector<std::vector<std::uint32_t>> split(std::span<const std::uint32_t> set, std::size_t pieceBytes,
                                              std::size_t bufferBytes, const ReadPiece& read, Workspace& workspace)
{
    std::vector<std::vector<std::uint32_t>> result;
    if (set.empty()) return result;
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    const std::size_t slots = std::max<std::size_t>(bufferBytes / 2 / pieceBytes, 1);
    const std::size_t batch = std::min(set.size(), slots);
    const std::size_t keepable = set.size() > batch ? slots : 0;
    if (workspace.batch.size() < batch * pieceBytes) workspace.batch.resize(batch * pieceBytes);
    if (workspace.held.size() < keepable * pieceBytes) workspace.held.resize(keepable * pieceBytes);

    const bool hashing = set.size() >= hashFrom;
    std::vector<Part> parts;
    std::unordered_multimap<std::uint64_t, std::size_t> byHash;
    std::size_t kept = 0;
    std::vector<std::optional<std::size_t>> lengths(batch);
    std::vector<std::uint64_t> hashes(batch);

    // Whether piece `bytes` equals the first piece of `part`, reading that again if it was dropped.
    const auto sameAs = [&](const Part& part, const char* bytes, std::size_t length, std::uint64_t hash) {
        if (part.length != length || (hashing && part.hash != hash)) return false;
        if (part.bytes != nullptr) return std::memcmp(part.bytes, bytes, length) == 0;
        if (workspace.scratch.size() < pieceBytes) workspace.scratch.resize(pieceBytes);
        const auto again = read(part.members.front(), std::span<char>(workspace.scratch.data(), pieceBytes));
        return again && *again == length && std::memcmp(workspace.scratch.data(), bytes, length) == 0;
    };

    for (std::size_t start = 0; start < set.size(); start += batch) {
        const std::size_t count = std::min(batch, set.size() - start);
        const std::size_t firstPart = parts.size();
        for (std::size_t k = 0; k < count; ++k) {
            char* slot = workspace.batch.data() + k * pieceBytes;
            lengths[k] = read(set[start + k], std::span<char>(slot, pieceBytes));
            if (lengths[k] && hashing) hashes[k] = XXH3_64bits(slot, *lengths[k]);
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (!lengths[k]) continue;
            const char* bytes = workspace.batch.data() + k * pieceBytes;
            const std::size_t length = *lengths[k];
            const std::uint64_t hash = hashing ? hashes[k] : 0;
            std::optional<std::size_t> found;
            if (hashing) {
                const auto [from, to] = byHash.equal_range(hash);
                for (auto it = from; it != to && !found; ++it)
                    if (sameAs(parts[it->second], bytes, length, hash)) found = it->second;
            } else {
                for (std::size_t p = 0; p < parts.size() && !found; ++p)
                    if (sameAs(parts[p], bytes, length, hash)) found = p;
            }
            if (found) {
                parts[*found].members.push_back(set[start + k]);
                continue;
            }
            if (hashing) byHash.emplace(hash, parts.size());
            parts.push_back({.members = {set[start + k]}, .hash = hash, .length = length, .bytes = bytes});
        }
        // The batch's memory is read over next: keep the first pieces of its new sets while
        // there is room, and read them again later where there is not.
        if (start + count < set.size()) {
            for (std::size_t p = firstPart; p < parts.size(); ++p) {
                Part& part = parts[p];
                if (kept < keepable) {
                    char* into = workspace.held.data() + kept * pieceBytes;
                    std::memcpy(into, part.bytes, part.length);
                    part.bytes = into;
                    ++kept;
                } else {
                    part.bytes = nullptr;
                }
            }
        }
    }

    result.reserve(parts.size());
    for (Part& part : parts) result.push_back(std::move(part.members));
    return result;
}

} // namespace OrletCore::ContentPartition
