#pragma once

#include "VeltraneOrlet/model/DesktopAppearance.hpp"

#include <QObject>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The windows' appearance: the one "--appearance" forces, or else the desktop's preference, read
// at start and followed while the program runs. "Prefer dark" gives the dark palette, anything
// else the light one.
class AppearanceFollower final : public QObject {
public:
    // How long the first window waits for the desktop's answer; an answer that comes later
    // switches the windows already shown.
    static constexpr std::chrono::milliseconds firstWindowWait{250};

    explicit AppearanceFollower(DesktopAppearance desktop, std::chrono::milliseconds wait = firstWindowWait,
                                QObject* parent = nullptr);

    // Applies the appearance the arguments force, and then the desktop is not asked; otherwise
    // asks the desktop and follows its preference from now on. `ready` is called once, when the
    // first window may be shown: at once when the appearance is forced or the desktop answers at
    // once, otherwise on the desktop's answer or at the end of the wait, whichever comes first.
    void start(const std::vector<std::string>& arguments, std::function<void()> ready);

private:
    DesktopAppearance desktop_;
    std::chrono::milliseconds wait_;
};

} // namespace VeltraneOrlet
