#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a window kept from the last start goes now: the kept text is outside input (a preferences
// file anyone may edit, a screen unplugged since), so it is read strictly and the window always
// lands whole on a screen.
namespace VeltraneOrlet::WindowPlace {

// The place a window keeps for the next start: its frame's top-left corner, the size of its
// content, and whether it was maximised.
struct Kept {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
};

// The place in a kept text: nothing unless it is an object whose four numbers are whole and
// within what a window's coordinates take.
std::optional<Kept> read(const std::string& text);

// How tall a window's title bar is taken to be, for the part of the window that must stay within
// reach: before a window is shown its frame is not known.
inline constexpr int titleStripHeight = 32;

// How much a window's frame adds to its content, where it is not known yet (before the window is
// shown): a title bar and thin edges.
inline constexpr QSize frameAllowance{16, 40};

// How much of a screen the desktop's panels (a top bar, a task bar, a dock) are taken to cover
// where the platform does not say where they are: its available area is then the whole screen, as
// on Wayland.
inline constexpr int panelsHeight = 48;

// The room a window's frame has on a screen: its available area, less the panels' height where
// that area is the whole screen.
QRect roomOn(const QRect& available, const QRect& whole);

// The size of a window's content whose frame (`frameAllowance` around it) fits in `room`:
// `wanted`, no larger than that, though not below `least`.
QSize fitting(QSize wanted, const QRect& room, QSize least);

// Where the window goes among the screens' rooms (`roomOn`, the primary first): the frame's
// top-left corner and the content's size. The size is one whose frame fits the room of the screen
// it lands on, though not below `least`; the place is the kept one when the title strip then lies
// inside that room, otherwise the window's frame is centred on the screen that shows most of it
// (the primary when none shows any). Nothing without a screen.
std::optional<QRect> onScreens(const Kept& kept, const std::vector<QRect>& rooms, QSize least);

} // namespace VeltraneOrlet::WindowPlace
