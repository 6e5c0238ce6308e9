/*
 * Gives the system's process number as a fixed-width 32-bit integer.
 */
#include "OrletCore/platform/ProcessID.hpp"

#include <unistd.h>

namespace OrletCore::platform {

std::int32_t currentProcessID()
{
    return static_cast<std::int32_t>(::getpid());
}

} // namespace OrletCore::platform
