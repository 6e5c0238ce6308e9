#pragma once

namespace OrletCore {

// The program's short product identifier and the application's bundle identifier.
inline constexpr const char* productID = "orlet";
inline constexpr const char* bundleID = "org.veltrane.orlet";

} // namespace OrletCore
