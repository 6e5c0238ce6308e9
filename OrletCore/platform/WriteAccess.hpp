#pragma once

#include <string>

namespace OrletCore::platform {

// The system's write-permission test for the calling user (access with W_OK): true when it
// succeeds. Callable from any thread.
bool isWritable(const std::string& path);

} // namespace OrletCore::platform
