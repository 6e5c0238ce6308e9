#pragma once

class QWidget;

// A window that opens for the user (an alert, a sheet, the About box) takes the keyboard itself. A
// window manager does not always give it to a window that only maps itself: one may leave it with
// the window that had it, or give it back there a moment later. So the window asks to be raised
// and activated as it shows, with the focus on its default button; and a window that a modal one
// stands over passes any activation it gets on to that one, the one the user has to answer.
namespace VeltraneOrlet::WindowFocus {

// Each time `window` shows: it is raised and activated, the focus goes to `focus` (its default
// button; none: the control the window chose itself), and the focus is shown as the keyboard shows
// it, so the user sees what Space or Return would press before pressing it.
void takeWhenShown(QWidget* window, QWidget* focus = nullptr);

// Raises `window` where the platform stacks windows (not where there is no window system, as under
// the offscreen and minimal platforms, where Qt warns on standard error instead) and asks for it
// to be activated.
void toFront(QWidget* window);

// From now on, for the whole application: a window that is activated while a modal window stands
// over it (a sheet over the main window, an alert over a sheet) passes the activation on to the
// modal window. The first call installs it; later calls do nothing.
void passToModalWindows();

// The window that a new dialog of `window` belongs over: the modal dialog that stands over it (an
// open sheet, or an alert over that sheet), else `window` itself.
QWidget* topmost(QWidget* window);

} // namespace VeltraneOrlet::WindowFocus
