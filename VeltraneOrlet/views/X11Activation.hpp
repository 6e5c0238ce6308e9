#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

// Bringing a window forward on X11 for a launch of the desktop's: the window manager lets a window
// take the focus for a user's action no older than the user's last one, and the launcher's startup
// notification (its busy pointer) lasts until the program says the launch is done. A later start
// that hands over to the open window passes its startup identifier on for that.
namespace VeltraneOrlet::X11Activation {

// The X server time of the user's action that made the launch, as the startup identifier carries
// it ("…_TIME123456"); none when it carries none.
std::optional<std::uint32_t> launchTime(const QString& startupId);

// The startup notification's message that ends the launch `startupId` ("remove: ID=…"), its value
// quoted where it holds a space, a quote or a backslash.
std::string removeMessage(const QString& startupId);

// Asks the window manager to activate `window` (shown, on Qt's X11 platform) as the launch
// `startupId` asks, at the launch's time, raises it, and ends the launch's startup notification.
void activate(QWidget* window, const QString& startupId);

} // namespace VeltraneOrlet::X11Activation
