#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;

// The symbols of the windows: small monochrome drawings of our own (24 × 24, compiled in), tinted
// when drawn. Each is known by the symbol name the layouts use ("stop.circle", "chevron.right" …).
namespace VeltraneOrlet::Icons {

// Every symbol there is, by name, sorted.
QStringList names();
bool has(const QString& name);

// The symbol as an icon in `tint`; without a tint, in the palette's text colour at the moment it
// is drawn. Disabled it is drawn faded, selected in the highlighted-text colour. A name that is
// not there gives the style's standard "missing" icon.
QIcon icon(const QString& name, const QColor& tint = QColor());

// The symbol `pixels` wide and high (device-independent) at `ratio` device pixels each.
QPixmap pixmap(const QString& name, int pixels, const QColor& tint, qreal ratio = 1);

// Shows the symbol on `label`, `pixels` wide and high, in the colour `tint` answers: drawn again
// after every change of appearance.
void setSymbol(QLabel* label, const QString& name, int pixels, QColor (*tint)());

} // namespace VeltraneOrlet::Icons
