#pragma once

#include <functional>
#include <vector>

class QWidget;

// Where the keyboard focus goes when a control that holds it hides or is disabled: Qt would give
// it to whatever follows in the Tab chain, which may be another screen's control (the sidebar, where
// the next arrow key switches screens). A guarded control hands it to where the work goes on.
namespace VeltraneOrlet::FocusHandOver {

// When `control` holds the focus and hides or is disabled, the focus goes to the first of the
// widgets `next` names at that moment that can take it (shown, enabled, taking focus). While none
// can, it waits for the end of the change that is under way (one turn of the event loop) and asks
// again; when still none can, the focus stays where Qt put it. The keyboard's focus mark goes
// with the focus when it showed.
void guard(QWidget* control, std::function<std::vector<QWidget*>()> next);

// Whether `widget` can take the focus now.
bool canTake(const QWidget* widget);

// Whether `widget`, which held the focus, lost it rather than gave it away: it hid or was
// disabled.
bool lost(const QWidget* widget);

// Gives `target` the focus, its mark and ring shown when the keyboard is in use (`keyboard`).
void give(QWidget* target, bool keyboard);

} // namespace VeltraneOrlet::FocusHandOver
