/*
 * Lets the C library allocate the resolved path, copies it into a string and frees the original.
 */
#include "OrletCore/platform/Realpath.hpp"

#include <cstdlib>
#include <memory>

namespace OrletCore::platform {

std::optional<std::string> realpath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

} // namespace OrletCore::platform
