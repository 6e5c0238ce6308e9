#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"

// The application's style: Fusion, with check boxes drawn as the lists' ticks, the keyboard's focus
// drawn as the lists' focus mark, a ring in the accent that reads on a light and a dark page, and
// the menu bar's title that the keyboard is on highlighted.
namespace VeltraneOrlet::AppStyle {

// Makes it the application's style (once; later calls keep it), then gives the application
// `appearance`: what a process that shows windows does first. Later changes of appearance are
// Theme::apply's alone.
void start(Theme::Appearance appearance);

} // namespace VeltraneOrlet::AppStyle
