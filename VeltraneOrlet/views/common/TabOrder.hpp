#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

// The Tab order of a window follows its reading order. Qt chains a window's controls in the order
// they joined it, so a part made later (a screen shown after the toolbar) would come after the
// parts that follow it on screen; these steps put the controls of a part where it is read.
namespace VeltraneOrlet::TabOrder {

// The controls of `part` (itself, or what inside it Tab can reach) in their Tab order: widgets
// that take the focus by Tab, without a proxy.
std::vector<QWidget*> stops(const QWidget* part);

// Moves the controls of `part`, in their order, right after the last control of `anchor`; nothing
// when `anchor` has none.
void placeAfter(const QWidget* anchor, const QWidget* part);

// The controls of `parts`, part after part, in the order given; a part without controls is passed
// over. The parts lie in one window.
void chain(std::initializer_list<const QWidget*> parts);

} // namespace VeltraneOrlet::TabOrder
