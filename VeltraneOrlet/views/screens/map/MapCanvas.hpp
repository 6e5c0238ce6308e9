#pragma once

#include "OrletCore/treemap/TreemapTile.hpp"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

class QMenu;
class QPainter;
class QPainterPath;

namespace VeltraneOrlet {

class MapController;
struct MapMenuItem;

// The treemap: every tile of the last layout painted in one pass. Hovering names a tile, a click
// opens a folder and a right-click opens the context menu. A change of the hovered tile repaints
// only the old and the new tile. From the keyboard (Tab or a click gives it the focus), the arrows,
// Home and End move a current tile among the shown level's tiles, framed as the lists frame their
// current row while the keyboard is in use; Return or Enter opens it as a click does, and the menu
// key or Shift+F10 opens its context menu at the tile.
class MapCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit MapCanvas(MapController& map, QWidget* parent = nullptr);

    // A tile's colour without its opacity: the kind's, or the not-measured colour.
    static QColor colorOf(const OrletCore::TreemapTile& tile);

    // Opens the context menu of the tile at `point` (the canvas's coordinates); the tile stays
    // highlighted while the menu is open.
    QMenu* openContextMenu(QPoint point);
    // Opens the context menu of the keyboard's current tile, at the tile.
    QMenu* openCurrentMenu();

    // Puts the menu's items into `menu`: texts as they stand (a "&" stays an "&"), disabled items
    // disabled, dividers as separators.
    static void fillMenu(QMenu& menu, const std::vector<MapMenuItem>& items);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void repaintTiles(QRectF previous, QRectF current);
    // Tells the map whether the keyboard is in use here, as the focus mark shows it.
    void followKeyboard();
    // Where the current tile's frame is drawn: the tile, or a small square around a tiny one.
    static QRectF frameOf(QRectF tile);
    QMenu* popUp(const std::vector<MapMenuItem>& items, QPoint point);
    void paintTile(QPainter& painter, const OrletCore::TreemapTile& tile) const;
    void paintMarks(QPainter& painter, const OrletCore::TreemapTile& tile, const QPainterPath& outline) const;
    void paintHighlight(QPainter& painter, const OrletCore::TreemapTile& tile) const;

    MapController& map_;
    bool pressed_ = false;
    QPointer<QMenu> menu_;
    QImage base_; // the tiles without a highlight; empty: to be painted again
};

} // namespace VeltraneOrlet
