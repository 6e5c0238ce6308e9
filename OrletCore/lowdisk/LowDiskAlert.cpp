#include "OrletCore/lowdisk/LowDiskAlert.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace OrletCore {

std::optional<LowDiskAlert::Message> LowDiskAlert::evaluate(std::uint64_t free, const LowDiskSettings& settings,
                                                            std::chrono::system_clock::time_point now)
{
    if (!settings.enabled) return std::nullopt;
    if (free >= settings.threshold) return std::nullopt;
    // Compared as `now` < last + cooldown, so a clock set far back cannot overflow a difference.
    if (lastFired_ && now < *lastFired_ + cooldown) return std::nullopt;
    lastFired_ = now;
    return Message{.title = "Disk space is low",
                   .body = ByteFormat::string(free) + " free. Open Veltrane Pellum to see where the space went."};
}

} // namespace OrletCore
