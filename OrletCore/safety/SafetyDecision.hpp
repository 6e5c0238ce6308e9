#pragma once

#include "OrletCore/paths/FileStamp.hpp"

#include <string>
#include <utility>
#include <variant>

namespace OrletCore {

// The safety policy's answer for one path: allowed, with the item's real visible path and the
// fresh stamp taken during the check, or refused with a sentence for the user.
struct SafetyDecision {
    struct Allowed {
        std::string realPath; // the path the trasher moves
        FileStamp stamp;
        friend bool operator==(const Allowed&, const Allowed&) = default;
    };
    struct Refused {
        std::string reason;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Allowed, Refused> value;

    static SafetyDecision allowed(std::string realPath, const FileStamp& stamp)
    {
        return {Allowed{std::move(realPath), stamp}};
    }
    static SafetyDecision refused(std::string reason) { return {Refused{std::move(reason)}}; }

    bool isAllowed() const { return std::holds_alternative<Allowed>(value); }

    // The allowed case, or nullptr when refused.
    const Allowed* allowedCase() const { return std::get_if<Allowed>(&value); }
    // The refusal sentence, or nullptr when allowed.
    const std::string* refusal() const
    {
        const auto* refused = std::get_if<Refused>(&value);
        return refused != nullptr ? &refused->reason : nullptr;
    }

    friend bool operator==(const SafetyDecision&, const SafetyDecision&) = default;
};

} // namespace OrletCore
