#pragma once

#include "VeltraneOrlet/model/Screen.hpp"

#include <QString>

class QWidget;

namespace VeltraneOrlet {

class AppModel;

// The screens of the main window's detail column, made anew each time the sidebar shows one (so
// leaving a screen drops its view state). The widget's object name is the screen's raw value.
QWidget* makeScreen(Screen screen, AppModel& model, QWidget* parent);

// The sidebar's title and symbol of a screen.
QString screenTitle(Screen screen);
QString screenSymbol(Screen screen);

} // namespace VeltraneOrlet
