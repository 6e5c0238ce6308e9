#pragma once

#include "VeltraneOrlet/model/Screen.hpp"

class QWidget;

namespace VeltraneOrlet {

class AppModel;
class Diagnostics;

// The marks of the window in the diagnostics file (present only with "--diagnostics"), so that an
// unattended run can read the start-up and the finders from it.
namespace DiagnosticMarks {

inline constexpr const char* largeOldDone = "largeOldDone";
inline constexpr const char* tidyDone = "tidyDone";
inline constexpr const char* duplicatesDone = "duplicatesDone";
inline constexpr const char* firstFramePainted = "firstFramePainted";

// Marks the end of the finder of `screen` (Large & Old, Tidy or Duplicates) the first time one of
// its runs ends while `shown`, that screen, shows its result. Other screens mark nothing.
void watchFinder(Screen screen, AppModel& model, QWidget& shown);

// Marks the first paint of anything in `window`.
void watchFirstFrame(QWidget& window, Diagnostics* diagnostics);

} // namespace DiagnosticMarks
} // namespace VeltraneOrlet
