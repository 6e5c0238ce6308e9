/*
 * Turns a status into its raw name through a switch, and a text back into a status by comparing it
 * with each status's raw name until one is equal.
 */
#include "OrletCore/uninstall/InstalledApp.hpp"

namespace OrletCore {

std::string_view InstalledApp::rawName(Status status)
{
    switch (status) {
    case Status::removable: return "removable";
    case Status::needsAdmin: return "needsAdmin";
    case Status::system: return "system";
    case Status::unsupported: break;
    }
    return "unsupported";
}

std::optional<InstalledApp::Status> InstalledApp::statusFromRawName(std::string_view name)
{
    for (const Status status : allStatuses)
        if (rawName(status) == name) return status;
    return std::nullopt;
}

} // namespace OrletCore
