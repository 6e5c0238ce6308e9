#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace VeltraneOrlet::WindowSnapshot {

// "--appearance dark" picks the dark palette, any other value the light one; without the switch,
// or with nothing after it, nothing changes. True when the switch chose the appearance.
bool applyAppearance(const std::vector<std::string>& arguments);

// Writes a PNG picture of the main window ("Veltrane Pellum"; when it is not shown, the first
// window shown) to `path`: as the whole contents of the regular file there, a link to one
// followed, or of a new file. An open sheet is drawn over the window after the window is dimmed by
// 8 % black. False when no window is shown, and nothing is written. False too when the picture
// cannot be written whole (a full disk, a missing folder): an earlier file at the path is left as it
// was, and no new one is made. Anything but a regular file at the path (a FIFO, a device, a folder)
// is left as it is. Each of these failures to write says so in a line on standard error.
bool write(const std::string& path);

// The picture itself: the window's own pixels without the window manager's frame, and its open
// sheet over it. None when `window` is not shown.
std::optional<QImage> render(QWidget& window);

} // namespace VeltraneOrlet::WindowSnapshot
