#pragma once

#include "OrletCore/lowdisk/LowDiskSettings.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace OrletCore {

// The rule of the low-disk alert: notify while free space is below the user's threshold, at most
// once every `cooldown`. Holds only when it last notified, in memory for the life of the process,
// so every launch may notify at once. Reading the volume, waiting between checks and showing the
// notification are the application's.
class LowDiskAlert {
public:
    static constexpr std::chrono::seconds cooldown{1800};     // at least this long between two notifications
    static constexpr std::chrono::seconds checkInterval{300}; // the pause between two checks of the alert loop

    // What to show.
    struct Message {
        std::string title; // "Disk space is low"
        std::string body;  // the free space, then " free. Open Veltrane Pellum to see where the space went."

        friend bool operator==(const Message&, const Message&) = default;
    };

    // The message to show now, or nothing. A message needs the alert on, `free` below the
    // threshold and `cooldown` passed since the last message; only a message changes the state.
    // A clock set back before the last message waits until it has passed that message by the
    // cooldown.
    std::optional<Message> evaluate(std::uint64_t free, const LowDiskSettings& settings,
                                    std::chrono::system_clock::time_point now);

private:
    std::optional<std::chrono::system_clock::time_point> lastFired_;
};

} // namespace OrletCore
