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
// window shown) to `path`: into the regular file there, a link to one followed, or into a new
// file. An open sheet is drawn over the window after the window is dimmed by 8 % black. False,
// and no file, when no window is shown or the file cannot be written; anything but a regular file
// at the path (a FIFO, a device, a folder) is left as it is, with a line on standard error.
bool write(const std::string& path);

// The picture itself: the window's own pixels without the window manager's frame, and its open
// sheet over it. None when `window` is not shown.
std::optional<QImage> render(QWidget& window);

} // namespace VeltraneOrlet::WindowSnapshot
