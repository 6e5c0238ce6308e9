#pragma once

#include "OrletCore/scanning/FileKind.hpp"

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

// The shared colours of the windows. The fixed colours are sRGB constants; the semantic ones
// (page, card, secondary text, hairline) follow the application's palette, light or dark, and are
// read when drawn.
namespace VeltraneOrlet::Theme {

enum class Appearance { light, dark };

// The application's accent: prominent buttons, symbols, bars and links.
QColor accent();
// The video kind's colour and the journal's restored mark.
QColor secondary();
// Space the scan did not measure.
QColor notMeasured();
// The colour of each file kind; a stray value gets the colour of `other`.
QColor color(OrletCore::FileKind kind);

// Background of the detail column (the palette's window colour).
QColor page();
// Fill of every card (the palette's base colour).
QColor card();
// The sidebar's background, a shade apart from the page.
QColor sidebar();
// The background of a sheet, which stands out from the window under it.
QColor sheet();
// Text in the secondary and tertiary foreground styles, and the card's border line: the text
// colour at 50 % (55 % dark), 26 % and 8 %.
QColor secondaryText();
QColor tertiaryText();
QColor hairline();
// The warnings' orange.
QColor warning();

// The palettes of our own (Fusion style), and the appearance in effect.
QPalette palette(Appearance appearance);
// Sets the palette and the font of the application object (its style is set once, at the start,
// by AppStyle::start). Every open window takes it at once: what reads its colours when it draws
// repaints, and what was given them calls its `follow` function again.
void apply(Appearance appearance);
Appearance appearance();

// Calls `restyle` now and again after every change of appearance while `widget` lives: for
// colours a widget is handed once (a style sheet, a tinted picture, a colour of its palette)
// rather than reads when it draws.
void follow(QWidget* widget, std::function<void()> restyle);
// Gives one role of the widget's palette the colour `color` answers, now and after every change.
void setColor(QWidget* widget, QPalette::ColorRole role, QColor (*color)());

enum class Tone { primary, secondary, tertiary, accent, warning };
QColor toneColor(Tone tone);
// Gives a label, button or other text widget its text colour, in the appearance in effect now and
// after every change; the last tone given counts.
void setTone(QWidget* widget, Tone tone);

} // namespace VeltraneOrlet::Theme
