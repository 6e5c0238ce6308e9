#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/map/MapController.hpp"
#include "VeltraneOrlet/views/screens/map/MapPaint.hpp"
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/treemap/TreemapModel.hpp"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

using MapPaint::drawLines;
using MapPaint::withOpacity;
using OrletCore::TreemapTile;

// The outline's stroke as a filled ring: the band `width` wide centred on the rounded outline.
// Filling it costs a fraction of what the general stroker takes for the same pixels.
QPainterPath strokeRing(const QRectF& outline, double radius, double width)
{
    const double half = width / 2;
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(outline.adjusted(-half, -half, half, half), radius + half, radius + half);
    const QRectF inner = outline.adjusted(half, half, -half, -half);
    if (inner.width() > 0 && inner.height() > 0) {
        const double innerRadius = std::max(radius - half, 0.0);
        ring.addRoundedRect(inner, innerRadius, innerRadius);
    }
    return ring;
}

} // namespace

QColor MapCanvas::colorOf(const OrletCore::TreemapTile& tile)
{
    return TilePaint::isHatched(tile) ? Theme::notMeasured() : Theme::color(tile.kind);
}

MapCanvas::MapCanvas(MapController& map, QWidget* parent) : QWidget(parent), map_(map)
{
    setObjectName(QStringLiteral("mapCanvas"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromUtf8(Texts::screenMap));
    FocusMark::track(this);
    connect(&map_, &MapController::tilesChanged, this, [this] {
        base_ = QImage();
        update();
    });
    connect(&map_, &MapController::hoveredChanged, this, &MapCanvas::repaintTiles);
    connect(&map_, &MapController::currentChanged, this, [this](QRectF previous, QRectF current) {
        for (const QRectF& rect : {previous, current})
            if (!rect.isNull()) update(frameOf(rect).adjusted(-2, -2, 2, 2).toAlignedRect());
    });
}

QRectF MapCanvas::frameOf(QRectF tile)
{
    // As small as a tile may be, its frame stays a mark one can see.
    constexpr double least = 8;
    const QPointF middle = tile.center();
    if (tile.width() < least) tile = QRectF(middle.x() - least / 2, tile.y(), least, tile.height());
    if (tile.height() < least) tile = QRectF(tile.x(), middle.y() - least / 2, tile.width(), least);
    return tile;
}

void MapCanvas::repaintTiles(QRectF previous, QRectF current)
{
    // The hovered stroke reaches 0.75 points beyond the outline.
    for (const QRectF& rect : {previous, current})
        if (!rect.isEmpty()) update(rect.adjusted(-2, -2, 2, 2).toAlignedRect());
}

// The tiles as they stand without a hovered one are painted once per layout (and canvas size and
// palette) into a picture; a paint copies the part it needs and puts the hovered tile's highlight
// over it, so moving the pointer costs a copy and one tile.
void MapCanvas::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (base_.isNull() || base_.size() != size() * ratio || base_.devicePixelRatio() != ratio) {
        base_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        base_.setDevicePixelRatio(ratio);
        base_.fill(Qt::transparent);
        QPainter painter(&base_);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const TreemapTile& tile : map_.tiles()) paintTile(painter, tile);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), base_);
    if (const std::optional<TreemapTile>& hovered = map_.hovered(); hovered && TilePaint::isPainted(*hovered)) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintHighlight(painter, *hovered);
    }
    if (const std::optional<TreemapTile>& current = map_.current(); current && FocusMark::shown(this)) {
        // The lists' frame, with a line of the card's colour inside it that sets it off from a tile
        // of any colour.
        const QRectF frame = frameOf(TilePaint::rect(*current));
        FocusMark::paint(&painter, frame, Theme::accent());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::card(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    }
}

void MapCanvas::paintTile(QPainter& painter, const TreemapTile& tile) const
{
    if (!TilePaint::isPainted(tile)) return;
    QPainterPath outline;
    const double radius = TilePaint::cornerRadius(tile);
    const QRectF outlineRect = TilePaint::outline(tile);
    outline.addRoundedRect(outlineRect, radius, radius);
    painter.fillPath(outline, withOpacity(colorOf(tile), TilePaint::fillOpacity(tile, false)));
    painter.fillPath(strokeRing(outlineRect, radius, TilePaint::strokeWidth),
                     withOpacity(Theme::toneColor(Theme::Tone::primary), TilePaint::strokeOpacity));
    paintMarks(painter, tile, outline);
}

// The hatching and the label, which lie over the fill.
void MapCanvas::paintMarks(QPainter& painter, const TreemapTile& tile, const QPainterPath& outline) const
{
    if (TilePaint::isHatched(tile)) {
        painter.save();
        painter.setClipPath(outline, Qt::IntersectClip);
        painter.setPen(QPen(withOpacity(Qt::white, TilePaint::hatchOpacity), TilePaint::hatchWidth));
        for (const QLineF& line : TilePaint::hatching(tile)) painter.drawLine(line);
        painter.restore();
    }
    const TilePaint::Label label = TilePaint::label(tile);
    if (label.style == TilePaint::Label::Style::none) return;
    painter.save();
    painter.setClipRect(label.rect, Qt::IntersectClip);
    painter.setPen(Theme::toneColor(Theme::Tone::primary));
    painter.setFont(label.style == TilePaint::Label::Style::frame
                        ? Fonts::sized(TilePaint::frameLabelPixels, QFont::DemiBold)
                        : Fonts::sized(TilePaint::plainLabelPixels));
    drawLines(painter, label.rect, label.text);
    painter.restore();
}

// Over the picture, the hovered tile's fill reaches its hovered opacity: a layer of its colour at
// 1 − (1 − hovered) / (1 − plain) over the plain fill gives exactly that. An opened folder's layer
// leaves its children alone. Then the hovered outline, and the marks again on top.
void MapCanvas::paintHighlight(QPainter& painter, const TreemapTile& tile) const
{
    QPainterPath outline;
    const double radius = TilePaint::cornerRadius(tile);
    const QRectF outlineRect = TilePaint::outline(tile);
    outline.addRoundedRect(outlineRect, radius, radius);
    const double plain = TilePaint::fillOpacity(tile, false);
    const double hovered = TilePaint::fillOpacity(tile, true);
    if (plain < 1) {
        QPainterPath layer = outline;
        if (tile.showsChildren) {
            const QRectF r = TilePaint::rect(tile);
            constexpr double padding = OrletCore::TreemapModel::padding;
            layer.setFillRule(Qt::OddEvenFill);
            layer.addRect(r.adjusted(padding, OrletCore::TreemapModel::headerHeight, -padding, -padding));
        }
        painter.fillPath(layer, withOpacity(colorOf(tile), 1 - (1 - hovered) / (1 - plain)));
    }
    painter.fillPath(strokeRing(outlineRect, radius, TilePaint::hoveredStrokeWidth),
                     withOpacity(Theme::toneColor(Theme::Tone::primary), TilePaint::hoveredStrokeOpacity));
    paintMarks(painter, tile, outline);
}

void MapCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) base_ = QImage();
    QWidget::changeEvent(event);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    map_.hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void MapCanvas::leaveEvent(QEvent* event)
{
    // The pointer leaves for the context menu, which is about the tile it left.
    if (!menu_) map_.hoverAt(std::nullopt);
    QWidget::leaveEvent(event);
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    followKeyboard();
    QWidget::mousePressEvent(event);
}

void MapCanvas::followKeyboard() { map_.setKeyboardInUse(FocusMark::shown(this)); }

void MapCanvas::focusInEvent(QFocusEvent* event)
{
    followKeyboard();
    QWidget::focusInEvent(event);
}

void MapCanvas::focusOutEvent(QFocusEvent* event)
{
    // Into the current tile's own menu, the frame stays: the menu is about it.
    if (event->reason() != Qt::PopupFocusReason) followKeyboard();
    QWidget::focusOutEvent(event);
}

void MapCanvas::keyPressEvent(QKeyEvent* event)
{
    using TileSteps::Step;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    followKeyboard();
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        openCurrentMenu();
        return;
    }
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: map_.step(Step::left); break;
    case Qt::Key_Right: map_.step(Step::right); break;
    case Qt::Key_Up: map_.step(Step::up); break;
    case Qt::Key_Down: map_.step(Step::down); break;
    case Qt::Key_Home: map_.step(Step::first); break;
    case Qt::Key_End: map_.step(Step::last); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: map_.openCurrent(); break;
    default: QWidget::keyPressEvent(event);
    }
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        map_.clickAt(event->position());
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

void MapCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key asks for the menu of what the keyboard is on; the pointer, of what it is over.
    if (event->reason() == QContextMenuEvent::Keyboard) openCurrentMenu();
    else openContextMenu(event->pos());
}

QMenu* MapCanvas::openContextMenu(QPoint point)
{
    // The menu is for the tile under the pointer, also when no move came before the click.
    map_.hoverAt(QPointF(point));
    QMenu* menu = popUp(map_.contextMenu(), point);
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (!rect().contains(mapFromGlobal(QCursor::pos()))) map_.hoverAt(std::nullopt);
    });
    return menu;
}

QMenu* MapCanvas::openCurrentMenu()
{
    map_.setKeyboardInUse(true);
    const std::optional<TreemapTile>& current = map_.current();
    // At the middle of the tile, or of its part in view.
    const QRectF tile = current ? TilePaint::rect(*current) : QRectF(rect());
    return popUp(map_.currentMenu(), tile.intersected(QRectF(rect())).center().toPoint());
}

QMenu* MapCanvas::popUp(const std::vector<MapMenuItem>& items, QPoint point)
{
    if (menu_) menu_->close();
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu_, items);
    menu_->popup(mapToGlobal(point));
    return menu_;
}

void MapCanvas::fillMenu(QMenu& menu, const std::vector<MapMenuItem>& items)
{
    for (const MapMenuItem& item : items) {
        if (item.divider) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(Text::forButton(Text::of(item.text)));
        action->setEnabled(item.enabled);
        if (item.action) QObject::connect(action, &QAction::triggered, &menu, item.action);
    }
}

} // namespace VeltraneOrlet
