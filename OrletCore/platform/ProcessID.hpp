#pragma once

#include <cstdint>

namespace OrletCore::platform {

// The calling process's identifier.
std::int32_t currentProcessID();

} // namespace OrletCore::platform
