#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>
#include <QStyledItemDelegate>

class QPainter;
class QStyleOption;
class QWidget;

// The mark of the keyboard focus in the lists and the sidebar, which draw their rows themselves.
// As on the desktop, the mark shows while the keyboard is in use: moving there with Tab or
// pressing a key shows it, a click gives the focus without it, and the focus the program gives
// shows it while the keyboard is in use in the window.
namespace VeltraneOrlet::FocusMark {

// Follows how `widget` came by the focus and repaints `painted` (the widget itself when none, or
// the viewport of an item view) when its mark comes or goes.
void track(QWidget* widget, QWidget* painted = nullptr);

// The keyboard was used in `window` other than by moving the focus (a key that chose its screen):
// from now on its controls show the focus as after Tab, the one that holds it at once.
void keyboardUsed(QWidget* window);

// Whether `widget` shows its mark now: it holds the focus, and the keyboard was the last thing
// used in it.
bool shown(const QWidget* widget);

// Draws the mark just inside `rect`: a rounded line of two points in `color`, its corners bent
// by `radius` along the line's middle.
void paint(QPainter* painter, const QRectF& rect, const QColor& color, qreal radius = 5);

// The ring of a control that takes the keyboard (a button, a choice, a text field): the mark in
// the accent, around the control's body with a point of the page between them, so it reads apart
// from the default button's edge. A control keeps this room around its body on every side.
constexpr int ringRoom = 3;
inline constexpr QMargins ringMargins{ringRoom, ringRoom, ringRoom, ringRoom};
// Whether a control drawn with `option` shows its ring: it holds the focus while the keyboard is
// in use in its window.
bool ringShown(const QStyleOption& option);
// The ring around a body that stands `ringRoom` inside `rect`, with corners of `bodyRadius`.
void paintRing(QPainter* painter, const QRectF& rect, qreal bodyRadius);

// Paints the rows of a list whose style draws them (the sidebar, the applications), with the
// mark on the current row in place of the style's own: in the accent, or in the selected text's
// colour inside a selected row. `inset` is how far inside the row the style draws its band.
class StyledRowDelegate : public QStyledItemDelegate {
public:
    explicit StyledRowDelegate(QMargins inset, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QMargins inset_;
};

} // namespace VeltraneOrlet::FocusMark
