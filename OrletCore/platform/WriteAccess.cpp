/*
 * Answers false for every failure of access, a missing path included.
 */
#include "OrletCore/platform/WriteAccess.hpp"

#include <unistd.h>

namespace OrletCore::platform {

bool isWritable(const std::string& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

} // namespace OrletCore::platform
