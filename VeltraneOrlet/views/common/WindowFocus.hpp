#pragma once

#include <QString>

#include <chrono>
#include <functional>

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

// What the desktop gave a later start of the program to bring the open window forward with.
struct Activation {
    QString token;     // XDG_ACTIVATION_TOKEN: Wayland's, for xdg_activation_v1
    QString startupId; // DESKTOP_STARTUP_ID: X11's startup notification, with the launch's time

    // The variables of this process.
    static Activation ofProcess();
};

// What bringing a window back asks of the platform's window (the live steps act on it; tests
// record them).
struct PlatformSteps {
    // Asks the compositor to activate the window with the token (Wayland: the token goes in
    // XDG_ACTIVATION_TOKEN for the window's next activation request, which Qt's Wayland platform
    // hands to xdg_activation_v1 where the compositor offers it).
    std::function<void(QWidget* window, const QString& token)> activateWithToken;
    // Asks the window manager to activate the window as the launch that the startup identifier
    // names, at the launch's time, and ends that launch's startup notification (X11).
    std::function<void(QWidget* window, const QString& startupId)> activateAsLaunched;
    // Hides the window and shows it again: the compositor maps it anew, which brings back a
    // minimised window, of which a Wayland client is never told.
    std::function<void(QWidget* window)> remap;
    // `toFront`.
    std::function<void(QWidget* window)> toFront;

    // The live steps; `activateAsLaunched` is `toFront` here, the X11 one is the window's.
    static PlatformSteps live();
};

// How long bringing a window back waits for it to become the active window, after each way tried.
inline constexpr std::chrono::milliseconds activationWait{1000};

// Brings `window` back to the front at a later start's request, as far as `platform` (Qt's name
// for it) lets it: shown, no longer minimised, raised and activated with the later start's token
// or startup identifier when it brought one; on Wayland, where that did not make it the active
// window (no token, or the compositor offers no xdg_activation_v1 or took none), mapped anew.
// `done` hears whether it became the active window, within `wait` of each way tried.
void bringBack(QWidget* window, const Activation& activation, const QString& platform, const PlatformSteps& steps,
               std::function<void(bool active)> done, std::chrono::milliseconds wait = activationWait);

// From now on, for the whole application: a window that is activated while a modal window stands
// over it (a sheet over the main window, an alert over a sheet) passes the activation on to the
// modal window. The first call installs it; later calls do nothing.
void passToModalWindows();

// The window that a new dialog of `window` belongs over: the modal dialog that stands over it (an
// open sheet, or an alert over that sheet), else `window` itself.
QWidget* topmost(QWidget* window);

} // namespace VeltraneOrlet::WindowFocus
