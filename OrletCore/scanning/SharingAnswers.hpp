#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace OrletCore {

// What the file system answered, node by node, to whether a node's file may share blocks with
// another: eight bytes for each node whose file was asked, and nothing for the others. Several
// threads may read and add answers at once; a copy takes the answers as they stand.
class SharingAnswers {
public:
    SharingAnswers() = default;
    SharingAnswers(const SharingAnswers& other);
    SharingAnswers(SharingAnswers&& other) noexcept;
    SharingAnswers& operator=(const SharingAnswers& other);
    SharingAnswers& operator=(SharingAnswers&& other) noexcept;
    ~SharingAnswers() = default;

    // The node's answer; nothing when none was kept.
    std::optional<bool> find(std::uint32_t node) const;
    // Keeps the node's answer, unless one was kept before: the answer kept.
    bool keep(std::uint32_t node, bool shares);

private:
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> answers_; // node << 1 | shares, ascending
};

} // namespace OrletCore
