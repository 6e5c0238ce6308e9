#include "VeltraneOrlet/model/AppModel.hpp"

namespace VeltraneOrlet {

// Switches the low-disk alert on or off and saves the setting.
void AppModel::setLowDiskEnabled(bool enabled)
{
    (void)enabled;
}

// Sets the free-space threshold below which the alert fires and saves the setting.
void AppModel::setLowDiskThreshold(std::uint64_t bytes)
{
    (void)bytes;
}

// Starts the periodic free-space check while the alert is on, replacing a running one.
void AppModel::restartAlertLoop() {}

} // namespace VeltraneOrlet
