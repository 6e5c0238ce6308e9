/*
 * Paints the controller's progress tiles as flat rounded boxes, each with a name and size where
 * there is room. It keeps no tiles itself: progressTilesChanged only schedules a repaint, and
 * paintEvent reads the list afresh.
 */
#include "VeltraneOrlet/views/screens/map/ProgressiveCanvas.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/map/MapController.hpp"
#include "VeltraneOrlet/views/screens/map/MapPaint.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QPainter>
#include <QPainterPath>

namespace VeltraneOrlet {
namespace {

using MapPaint::drawLines;
using MapPaint::withOpacity;

} // namespace

ProgressiveCanvas::ProgressiveCanvas(MapController& map, QWidget* parent) : QWidget(parent), map_(map)
{
    setObjectName(QStringLiteral("progressiveCanvas"));
    connect(&map_, &MapController::progressTilesChanged, this, qOverload<>(&QWidget::update));
}

void ProgressiveCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = withOpacity(Theme::accent(), 0.22);
    const QColor primary = Theme::toneColor(Theme::Tone::primary);
    painter.setFont(Fonts::caption());
    for (const MapProgressTile& entry : map_.progressTiles()) {
        const QRectF rect(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
        // Written as a negated comparison, so a NaN side is skipped along with zero and negative
        // ones.
        if (!(rect.width() > 0) || !(rect.height() > 0)) continue;
        QPainterPath path;
        // The inset of 1 on each side leaves a gap of 2 between adjoining tiles.
        path.addRoundedRect(rect.adjusted(1, 1, -1, -1), 4, 4);
        painter.fillPath(path, fill);
        if (!(rect.width() > 70 && rect.height() > 30)) continue;
        const QRectF text = rect.adjusted(6, 5, -6, -5);
        // The clip is saved and restored for each label; otherwise it would also cut off the tiles
        // painted after it.
        painter.save();
        painter.setClipRect(text, Qt::IntersectClip);
        painter.setPen(primary);
        // The name is reduced to one line before the break is added, so the size stays on the
        // second line.
        drawLines(painter, text,
                  Text::oneLine(Text::of(entry.name)) + QLatin1Char('\n') +
                      Text::of(OrletCore::ByteFormat::string(entry.bytes)));
        painter.restore();
    }
}

} // namespace VeltraneOrlet
