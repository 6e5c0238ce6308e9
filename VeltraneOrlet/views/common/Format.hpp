#pragma once

#include <QString>

#include <chrono>
#include <string>
#include <string_view>

// The shared formatters of dates and shown paths.
namespace VeltraneOrlet::Format {

// A date in the user's locale with the month abbreviated ("Dec 18, 2026"); with `withTime` the
// short time follows, without seconds in every locale ("Dec 18, 2026, 4:05 PM"). In the local time
// zone.
QString date(std::chrono::system_clock::time_point time, bool withTime);

// A path with the home folder's leading part written "~": the home itself is "~", home + "/x" is
// "~/x"; anything else (a neighbour such as home + "x" included) stays as it is. Compared byte for
// byte; a home given with a trailing "/" counts without it.
QString tildePath(std::string_view path, std::string_view home);

} // namespace VeltraneOrlet::Format
