#pragma once

#include <QIcon>

#include <string>

// The icons of applications, fetched once per path for the life of the process and shared by
// the list and the plan's header. Main thread only.
namespace VeltraneOrlet::AppIcon {

QIcon image(const std::string& path);

} // namespace VeltraneOrlet::AppIcon
