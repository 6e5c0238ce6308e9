#pragma once

#include "VeltraneOrlet/views/screens/map/MapLayoutJob.hpp"
#include "VeltraneOrlet/views/screens/map/TileSteps.hpp"

#include "OrletCore/treemap/TreemapRect.hpp"
#include "OrletCore/treemap/TreemapTile.hpp"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

class AppModel;

// One entry of the map's context menu: an action or a divider.
struct MapMenuItem {
    std::string text;      // plain text: a file's name may be part of it
    bool enabled = true;
    bool divider = false;
    std::function<void()> action;
};

// A measured entry of the scan root on the progressive canvas, with its rectangle.
struct MapProgressTile {
    std::string name;
    std::uint64_t bytes = 0;
    OrletCore::TreemapRect rect;
};

// The Map screen's state and rules, apart from its widgets: the focused folder, the tiles of the
// last layout, the hovered tile and the canvas size, which live as long as the screen is shown. It
// keys the layouts, resets the focus when the tree changes, hit-tests the pointer, opens folders,
// names tiles for the header and the readout, lays out the progressive canvas and builds the
// context menu. Main thread only.
class MapController final : public QObject {
    Q_OBJECT

public:
    struct Operations {
        MapLayoutJob::Operations layout = MapLayoutJob::Operations::live();
        // Shows an item in the file manager.
        std::function<void(const std::string& path)> reveal;
    };

    // The canvas keeps this much free at its right and bottom edges.
    static constexpr double canvasMargin = 16;
    // A canvas this small in either direction shows no tiles.
    static constexpr double smallestCanvas = 20;
    // The pause between the hover self-test's hit-tests, in milliseconds.
    static constexpr int selfTestPauseMs = 5;

    MapController(AppModel& model, Operations operations, QObject* parent = nullptr);

    AppModel& model() const { return model_; }

    // View-local state.
    std::int64_t focus() const { return focus_; }
    const std::vector<OrletCore::TreemapTile>& tiles() const { return tiles_; }
    const std::optional<OrletCore::TreemapTile>& hovered() const { return hovered_; }
    QSizeF canvasSize() const { return canvasSize_; }
    // The key of the last layout asked for, and the job that makes it.
    const std::optional<MapLayoutKey>& layoutKey() const { return key_; }
    const MapLayoutJob& layoutJob() const { return job_; }

    void setCanvasSize(QSizeF size);
    // Shows another folder; the next layout is for it.
    void setFocus(std::int64_t node);
    // Shows the folder that holds the one shown, as its crumb in the header does; false at the top.
    bool goUp();

    // The keyboard's current tile: one of the shown level's tiles (the focused folder's own
    // entries), kept across layouts while it is there; none until the keyboard comes to the map.
    const std::optional<OrletCore::TreemapTile>& current() const { return current_; }
    // Whether the keyboard is in use on the canvas (it holds the focus, and a key came last): the
    // current tile is then shown, the first of the level when there was none.
    bool keyboardInUse() const { return keyboardInUse_; }
    void setKeyboardInUse(bool inUse);
    // Moves the current tile by the arrows, Home and End.
    void step(TileSteps::Step step);
    // Return: opens the current tile's folder as a click opens it.
    void openCurrent();

    // The pointer moved over the canvas, or left it (nothing).
    void hoverAt(std::optional<QPointF> point);
    // A click on the canvas: opens the folder of the tile under it.
    void clickAt(QPointF point);
    // A node tile's folder becomes the focus: the folder itself when it has content and is not a
    // package, otherwise the folder holding it.
    void drillInto(const OrletCore::TreemapTile& tile);

    // The header: the scanned root first, the focused folder last (needs a tree).
    std::vector<std::int64_t> breadcrumbs() const;
    std::string displayRoot() const;
    // The focus as the tree understands it: the root when the focus is not a node of it.
    std::int64_t effectiveFocus() const;

    // The readout: the tile last pointed at, or moved to with the keyboard while it is in use,
    // while it still names something in the tree.
    std::optional<OrletCore::TreemapTile> describedTile() const;
    std::string readoutTitle(const OrletCore::TreemapTile& tile) const;
    std::string percentOfParent(const OrletCore::TreemapTile& tile) const;

    // The progressive canvas: the scan root's measured entries as a treemap.
    const std::vector<MapProgressTile>& progressTiles() const { return progressTiles_; }

    // The context menu for the tile hovered now, built fresh each time it opens.
    std::vector<MapMenuItem> contextMenu() const;
    // The same for the keyboard's current tile (the menu key, Shift+F10).
    std::vector<MapMenuItem> currentMenu() const;

    // The rectangle the tiles are laid out in: the canvas less its right and bottom margins.
    OrletCore::TreemapRect layoutRect() const;

signals:
    void focusChanged();
    void tilesChanged();
    // The hovered tile changed from one rectangle to another; an empty rectangle stands for none.
    void hoveredChanged(QRectF previous, QRectF current);
    // The current tile changed, or whether it is shown; an empty rectangle stands for none.
    void currentChanged(QRectF previous, QRectF current);
    void progressTilesChanged();

private:
    void relayout();
    // Brings the focus over to the model's tree after every change of its version.
    void followTree();
    void layoutArrived(std::vector<OrletCore::TreemapTile> tiles, double milliseconds);
    void setTiles(std::vector<OrletCore::TreemapTile> tiles);
    void setHovered(std::optional<OrletCore::TreemapTile> tile);
    void updateProgressTiles();
    void startSelfTest(OrletCore::TreemapRect rect);
    void selfTestStep(Latest::Number run);
    void finishSelfTestAtOnce();
    void selfTestHit();
    // A node index the tree still holds: below its count and attached.
    bool resolves(std::int64_t node) const;
    // The tile while it still names something in the tree.
    std::optional<OrletCore::TreemapTile> resolved(const std::optional<OrletCore::TreemapTile>& tile) const;
    std::vector<MapMenuItem> menuFor(const std::optional<OrletCore::TreemapTile>& tile) const;
    void setCurrent(std::optional<OrletCore::TreemapTile> tile);
    // After a layout: the same tile where it still is (in a scan's tree, the tile at its path),
    // else the folder just left (after going up), else the first tile.
    void placeCurrent();

    AppModel& model_;
    Operations operations_;
    MapLayoutJob job_;

    std::int64_t focus_ = 0;
    // The tree `focus_` is a node of: the model's tree, or none while a scan runs. A scan replaces
    // the tree by one whose node indices mean nothing for the old one; meanwhile the focused
    // folder is kept as its path, to be found again in the scan's tree.
    std::shared_ptr<const OrletCore::FileTree> focusTree_;
    std::optional<std::string> focusPath_;
    // So is the keyboard's current tile, until the first layout of the scan's tree places it.
    std::optional<std::string> currentPath_;
    std::vector<OrletCore::TreemapTile> tiles_;
    std::optional<OrletCore::TreemapTile> hovered_;
    std::optional<OrletCore::TreemapTile> current_;
    bool keyboardInUse_ = false;
    bool describesCurrent_ = false; // the keyboard moved since the pointer did
    std::int64_t leftFolder_ = 0;   // the folder shown before the focus last changed
    QSizeF canvasSize_;
    std::optional<MapLayoutKey> key_;
    std::vector<MapProgressTile> progressTiles_;

    struct SelfTest {
        std::int64_t remaining = 0;
        OrletCore::TreemapRect rect;
        Latest runs; // a pause's step goes on only while no newer run or key came
    };
    SelfTest selfTest_;
};

} // namespace VeltraneOrlet
