/*
 * Picks advice for a refused path by testing text patterns in a fixed order, the first match
 * winning, and falls back to the refusal it was given. The specific places come before the
 * system-wide test, so "/Library/Developer/x" gets the developer advice although it lies outside
 * the home folder.
 */
#include "OrletCore/deletion/ManageHint.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"

namespace OrletCore::ManageHint {

std::string explain(std::string_view path, std::string_view refusal, std::string_view homePath)
{
    if (path.find("/MobileSync/Backup") != std::string_view::npos)
        return "iPhone/iPad backup \u2014 manage in Finder \u2192 your device \u2192 Manage Backups";
    if (path.ends_with("/Docker.raw") || path.find("/com.docker.docker/") != std::string_view::npos)
        return "Docker disk image \u2014 manage in Docker Desktop \u2192 Settings \u2192 Resources";
    if (path.find("/Library/Developer/") != std::string_view::npos || path.find("/DerivedData") != std::string_view::npos)
        return "Developer caches \u2014 use Veltrane Glimmet";
    if (!RealPath::isInside(path, homePath) && !path.starts_with("/Applications/"))
        return "System-wide: needs an administrator; Pellum does not change it";
    return std::string(refusal);
}

} // namespace OrletCore::ManageHint
