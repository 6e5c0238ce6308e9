#pragma once

#include <string>

namespace OrletCore::platform {

// A fresh random (version 4) UUID in its 36-character text form: five groups of 8-4-4-4-12
// upper-case hexadecimal digits joined by hyphens.
std::string randomUuid();

} // namespace OrletCore::platform
