#include "VeltraneOrlet/model/AppModel.hpp"

namespace VeltraneOrlet {

// Lists the installed applications.
void AppModel::loadApps() {}

// Plans what uninstalling one application would move.
void AppModel::planUninstall(const OrletCore::InstalledApp& app)
{
    (void)app;
}

} // namespace VeltraneOrlet
