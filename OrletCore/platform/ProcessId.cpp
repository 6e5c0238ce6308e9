/*
 * Gives getpid's answer as a 32-bit integer of fixed width.
 */
#include "OrletCore/platform/ProcessId.hpp"

#include <unistd.h>

namespace OrletCore::platform {

std::int32_t currentProcessId()
{
    return static_cast<std::int32_t>(::getpid());
}

} // namespace OrletCore::platform
