#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include <functional>

class QWidget;

namespace VeltraneOrlet::LiveDesktop {

// The desktop of a windowed run: the file manager, folder choosers and the About box. `parent`
// answers the window that dialogs belong to (it may answer none).
Desktop make(std::function<QWidget*()> parent);

} // namespace VeltraneOrlet::LiveDesktop
