#pragma once

#include <functional>

class QObject;

namespace VeltraneOrlet {

// The light or dark preference a desktop publishes, as its settings portal numbers it.
enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

// Where the windows learn the desktop's preference: the desktop portal's settings
// (org.freedesktop.portal.Settings, the "color-scheme" of "org.freedesktop.appearance").
struct DesktopAppearance {
    // Called on the main thread.
    using Answer = std::function<void(ColorScheme)>;

    // Reads the preference once; `answer` follows later or at once. A bus or portal that is not
    // there, or a portal that has no such setting, answers no preference.
    std::function<void(Answer answer)> read;
    // Calls `changed` with the preference the desktop announces from now on, while `context`
    // lives: once per turn of the event loop at most, with the latest announced in it.
    std::function<void(QObject* context, Answer changed)> watch;

    // The portal on the session bus, over the connection the notifications use.
    static DesktopAppearance live();
};

} // namespace VeltraneOrlet
