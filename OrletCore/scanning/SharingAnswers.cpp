#include "OrletCore/scanning/SharingAnswers.hpp"

#include <algorithm>
#include <utility>

namespace OrletCore {
namespace {

// Where the node's answer is, or would go, among answers in ascending order.
std::vector<std::uint64_t>::const_iterator placeOf(const std::vector<std::uint64_t>& answers, std::uint32_t node)
{
    return std::lower_bound(answers.begin(), answers.end(), std::uint64_t{node} << 1);
}

bool isNode(std::vector<std::uint64_t>::const_iterator at, const std::vector<std::uint64_t>& answers,
            std::uint32_t node)
{
    return at != answers.end() && (*at >> 1) == node;
}

} // namespace

SharingAnswers::SharingAnswers(const SharingAnswers& other)
{
    const std::lock_guard lock(other.mutex_);
    answers_ = other.answers_;
}

SharingAnswers::SharingAnswers(SharingAnswers&& other) noexcept : answers_(std::move(other.answers_)) {}

SharingAnswers& SharingAnswers::operator=(const SharingAnswers& other)
{
    if (this != &other) {
        const std::scoped_lock lock(mutex_, other.mutex_);
        answers_ = other.answers_;
    }
    return *this;
}

SharingAnswers& SharingAnswers::operator=(SharingAnswers&& other) noexcept
{
    if (this != &other) answers_ = std::move(other.answers_);
    return *this;
}

std::optional<bool> SharingAnswers::find(std::uint32_t node) const
{
    const std::lock_guard lock(mutex_);
    const auto at = placeOf(answers_, node);
    if (!isNode(at, answers_, node)) return std::nullopt;
    return (*at & 1) != 0;
}

bool SharingAnswers::keep(std::uint32_t node, bool shares)
{
    const std::lock_guard lock(mutex_);
    const auto at = placeOf(answers_, node);
    if (isNode(at, answers_, node)) return (*at & 1) != 0;
    // Few files are ever asked (those a note is about), so a sorted list stays small and quick.
    answers_.insert(at, std::uint64_t{node} << 1 | (shares ? 1u : 0u));
    return shares;
}

} // namespace OrletCore
