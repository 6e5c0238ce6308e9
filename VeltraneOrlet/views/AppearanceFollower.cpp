/*
 * Applies the desktop's light or dark preference to the theme and calls `ready` once, when the
 * preference arrives or the wait ends, whichever is first. If `applyAppearance` returns true or
 * there is no `read`, `start` calls `ready` at once and watches nothing.
 */
#include "VeltraneOrlet/views/AppearanceFollower.hpp"

#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace VeltraneOrlet {
namespace {

void show(ColorScheme scheme)
{
    const Theme::Appearance wanted =
        scheme == ColorScheme::preferDark ? Theme::Appearance::dark : Theme::Appearance::light;
    if (Theme::appearance() != wanted) Theme::apply(wanted);
}

} // namespace

AppearanceFollower::AppearanceFollower(DesktopAppearance desktop, std::chrono::milliseconds wait, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)), wait_(wait)
{
}

void AppearanceFollower::start(const std::vector<std::string>& arguments, std::function<void()> ready)
{
    if (WindowSnapshot::applyAppearance(arguments) || !desktop_.read) {
        ready();
        return;
    }
    // Announcements first, so that none made while the answer is on its way is missed.
    if (desktop_.watch) desktop_.watch(this, show);
    auto pending = std::make_shared<std::function<void()>>(std::move(ready));
    // The timer and the answer share `pending`; the first to run empties it, so the second finds
    // nothing to call.
    auto once = [pending] {
        if (const std::function<void()> call = std::exchange(*pending, nullptr)) call();
    };
    QTimer::singleShot(wait_, this, once);
    desktop_.read([self = QPointer(this), once](ColorScheme scheme) {
        // An answer that comes after the wait still changes the theme, but not once this object is
        // gone.
        if (self.isNull()) return;
        show(scheme);
        once();
    });
}

} // namespace VeltraneOrlet
