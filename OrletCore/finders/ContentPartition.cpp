/*
 * Groups numbered members by the exact bytes of one piece each. The split function cuts the
 * members into consecutive slices, fills one Partition per slice through add, then joins the later
 * ones into the first in order and takes its sets. A hash only picks which sets to compare;
 * equality is settled by memcmp. Buffers move between partitions by pointer, so a Part's bytes
 * stay valid as long as some partition holds the buffer.
 */
#include "OrletCore/finders/ContentPartition.hpp"

#include "OrletCore/platform/Parallel.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace OrletCore::ContentPartition {
namespace {

using Buffer = std::unique_ptr<char[]>;

// Below this many members a slice is not worth a thread.
constexpr std::size_t smallestSlice = 8;

// One set of members with equal pieces. The hash and length outlive the piece itself, so a set
// without kept bytes can still be looked up.
struct Part {
    std::vector<std::uint32_t> members;
    std::uint64_t hash = 0;
    std::size_t length = 0;
    const char* bytes = nullptr; // the first member's piece; null when it did not fit
};

// The sets of one run of members, with the buffers that hold their first pieces.
class Partition {
public:
    Partition(std::size_t pieceBytes, std::size_t keepable, const ReadPiece& read)
        : pieceBytes_(pieceBytes), keepable_(keepable), read_(read)
    {
    }

    void add(std::uint32_t member)
    {
        if (!spare_) spare_.reset(new char[pieceBytes_]);
        const auto length = read_(member, std::span<char>(spare_.get(), pieceBytes_));
        // A count of zero is still a readable piece, so members that give no bytes share one set.
        if (!length) return;
        // A run of equal members ends here without hashing. The starting value of likely_ is
        // beyond any index, so the first member goes on to the hash.
        if (likely_ < parts_.size()) {
            Part& part = parts_[likely_];
            if (part.bytes != nullptr && part.length == *length && std::memcmp(part.bytes, spare_.get(), *length) == 0) {
                part.members.push_back(member);
                return;
            }
        }
        const std::uint64_t hash = XXH3_64bits(spare_.get(), *length);
        if (const auto found = find(hash, *length, spare_.get())) {
            parts_[*found].members.push_back(member);
            likely_ = *found;
            return;
        }
        Part part{.members = {member}, .hash = hash, .length = *length, .bytes = nullptr};
        if (held_.size() < keepable_) {
            part.bytes = spare_.get();
            // Moving the buffer out leaves spare_ null, and the next add allocates a new one
            // instead of overwriting the kept piece.
            held_.push_back(std::move(spare_));
        }
        likely_ = parts_.size();
        byHash_.emplace(hash, parts_.size());
        parts_.push_back(std::move(part));
    }

    // Takes in another partition's sets, whose members all come after this one's.
    void join(Partition& later)
    {
        // Order holds because the later members are appended: {0,2},{1} joined with {8,9},{10},
        // where 8 equals 1, gives {0,2},{1,8,9},{10}.
        for (Part& part : later.parts_) {
            const char* bytes = part.bytes;
            if (bytes == nullptr) {
                if (!later.spare_) later.spare_.reset(new char[pieceBytes_]);
                const auto again = read_(part.members.front(), std::span<char>(later.spare_.get(), pieceBytes_));
                if (!again || *again != part.length) continue; // no longer readable: it joins no set
                bytes = later.spare_.get();
            }
            if (const auto found = find(part.hash, part.length, bytes)) {
                auto& members = parts_[*found].members;
                members.insert(members.end(), part.members.begin(), part.members.end());
                continue;
            }
            if (part.bytes == nullptr) {
                // The piece was just read again, so it is kept even beyond keepable_; later.spare_
                // is then null and is allocated anew when needed.
                part.bytes = later.spare_.get();
                later.held_.push_back(std::move(later.spare_));
            }
            byHash_.emplace(part.hash, parts_.size());
            parts_.push_back(std::move(part));
        }
        for (Buffer& buffer : later.held_) held_.push_back(std::move(buffer));
        later.parts_.clear();
    }

    // Moves the members out, so it must be the last call on a partition.
    std::vector<std::vector<std::uint32_t>> sets()
    {
        std::vector<std::vector<std::uint32_t>> result;
        result.reserve(parts_.size());
        for (Part& part : parts_) result.push_back(std::move(part.members));
        return result;
    }

private:
    // The set whose first piece equals these bytes.
    std::optional<std::size_t> find(std::uint64_t hash, std::size_t length, const char* bytes)
    {
        const auto [from, to] = byHash_.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            const Part& part = parts_[it->second];
            if (part.length != length) continue;
            const char* first = part.bytes;
            if (first == nullptr) {
                // The caller's bytes may lie in a spare buffer, so the piece read again needs its
                // own.
                if (!scratch_) scratch_.reset(new char[pieceBytes_]);
                const auto again = read_(part.members.front(), std::span<char>(scratch_.get(), pieceBytes_));
                if (!again || *again != length) continue;
                first = scratch_.get();
            }
            if (std::memcmp(first, bytes, length) == 0) return it->second;
        }
        return std::nullopt;
    }

    std::size_t pieceBytes_;
    std::size_t keepable_;
    // A reference: the reader must outlive the partition.
    const ReadPiece& read_;
    std::vector<Part> parts_;
    std::unordered_multimap<std::uint64_t, std::size_t> byHash_;
    std::vector<Buffer> held_;
    Buffer spare_;   // what the next member is read into
    Buffer scratch_; // a first piece read again
    std::size_t likely_ = static_cast<std::size_t>(-1);
};

} // namespace

std::vector<std::vector<std::uint32_t>> split(std::span<const std::uint32_t> set, std::size_t pieceBytes,
                                              std::size_t bufferBytes, std::size_t threads, const ReadPiece& read)
{
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    // With 20 members and 8 threads, 20 / 8 gives 2 slices; an empty set still gets one slice.
    const std::size_t slices = std::clamp<std::size_t>(set.size() / smallestSlice, 1, std::max<std::size_t>(threads, 1));
    // The budget is shared by the slices; when it comes to 0, add keeps no first piece and find
    // reads them again.
    const std::size_t keepable = bufferBytes / pieceBytes / slices;
    std::vector<Partition> partitions;
    partitions.reserve(slices);
    for (std::size_t s = 0; s < slices; ++s) partitions.emplace_back(pieceBytes, keepable, read);
    // Each slice ends where the next starts, so no member is skipped or taken twice: 20 members in
    // 2 slices start at 0 and 10.
    const auto sliceStart = [&](std::size_t s) { return set.size() * s / slices; };
    platform::forEachIndexInParallel("orlet.duplicates", slices, slices, 1, [&](std::size_t s) {
        // Each index touches only its own partition, so no lock is needed.
        for (std::size_t k = sliceStart(s); k < sliceStart(s + 1); ++k) partitions[s].add(set[k]);
    });
    for (std::size_t s = 1; s < slices; ++s) partitions[0].join(partitions[s]);
    return partitions[0].sets();
}

} // namespace OrletCore::ContentPartition
