#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace OrletCore::platform {

// The users a process runs as.
struct ProcessOwner {
    std::uint32_t real = 0;
    std::uint32_t effective = 0;
    std::uint32_t saved = 0;

    friend bool operator==(const ProcessOwner&, const ProcessOwner&) = default;
};

// The user the calling process acts as (its effective user).
std::uint32_t currentUserId();

// Another process held by a process descriptor (pidfd), so that a signal reaches the process that
// was examined and never a later one that took its number. Facts read through it describe that
// process as long as a signal through it succeeds afterwards: a process that has ended cannot be
// signalled, and its number is not given again while the descriptor could still reach it.
class PinnedProcess {
public:
    // Pins the process with identifier `pid`; fails when there is none (or the kernel lacks pidfds).
    static Result<PinnedProcess> open(std::int32_t pid);

    std::int32_t pid() const { return pid_; }

    // The users it runs as; nothing when its status cannot be read.
    std::optional<ProcessOwner> owner() const;
    // Its executable's path as the kernel reports it; nothing when it cannot be read.
    std::optional<std::string> executable() const;

    // Asks it to end with SIGTERM, which it may handle or ignore; an error when it has ended or may
    // not be signalled. Never forces it.
    std::error_code terminate() const;

    // Which of `processes` have ended, in their order, from one look at them all; one that cannot
    // be asked counts as ended.
    static std::vector<bool> ended(std::span<const PinnedProcess> processes);

private:
    PinnedProcess(std::int32_t pid, FileDescriptor descriptor) : pid_(pid), descriptor_(std::move(descriptor)) {}

    std::int32_t pid_ = 0;
    FileDescriptor descriptor_;
};

} // namespace OrletCore::platform
