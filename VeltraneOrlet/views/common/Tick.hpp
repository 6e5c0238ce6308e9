#pragma once

#include <Qt>

class QPainter;
class QRectF;

namespace VeltraneOrlet::Tick {

// Draws a tick box into `box`: an accent square with a white check mark when ticked, an outlined
// one otherwise, faded when it cannot be switched. Lists paint their ticks with it, and the
// application's style draws every check box with it, so a tick reads the same on a light and a
// dark page.
void paint(QPainter* painter, const QRectF& box, Qt::CheckState state, bool enabled);

} // namespace VeltraneOrlet::Tick
