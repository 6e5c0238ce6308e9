/*
 * Turns SVG resources into tinted pixmaps. Names are looked up in one table of parsed drawings;
 * pixmap() rasterises a drawing at device size, recolours it through its alpha and keeps the
 * result in QPixmapCache. icon() wraps name and tint in an engine that goes back to pixmap() at
 * each paint, so the colour follows the palette and mode of that moment.
 */
#include "VeltraneOrlet/views/common/Icons.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QSvgRenderer>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

// The resource of a static library is registered by hand, once.
static void registerIconResource() { Q_INIT_RESOURCE(icons); }

namespace VeltraneOrlet::Icons {
namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }

// One parsed drawing per symbol for the life of the process (the main thread only).
QSvgRenderer* renderer(const QString& name)
{
    // The comma expression registers the resource while the static is initialised: once, and
    // before the first drawing is opened below.
    static const bool registered = (registerIconResource(), true);
    (void)registered;
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(name);
    if (found == renderers.end()) {
        auto made = std::make_unique<QSvgRenderer>(resourcePath(name));
        // A name without a valid drawing is kept as a null entry, so it is tried only once and
        // has() then answers false from the table.
        if (!made->isValid()) made.reset();
        found = renderers.emplace(name, std::move(made)).first;
    }
    return found->second.get();
}

// The drawing as a coverage mask filled with one colour.
QImage tinted(QSvgRenderer& svg, QSize devicePixels, const QColor& color)
{
    QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
    // SourceIn keeps the fill in proportion to the alpha already there: a half-covered edge pixel
    // gets the colour at half its alpha, and the drawing's own colours drop out.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

class TintedEngine final : public QIconEngine {
public:
    TintedEngine(QString name, QColor tint) : name_(std::move(name)), tint_(std::move(tint)) {}

    QIconEngine* clone() const override { return new TintedEngine(name_, tint_); }
    QString key() const override { return QStringLiteral("VeltraneOrlet.TintedIcon"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The ratio of the device being painted keeps the symbol sharp: a side of 16 at ratio 2 is
        // drawn from 32 pixels.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        const QPixmap drawn = pixmapFor(side, mode, ratio);
        // Centres the square in the rectangle: 30 by 20 gives a side of 20, moved 5 to the right.
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(target, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return pixmapFor(std::min(size.width(), size.height()), mode, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return pixmapFor(std::min(size.width(), size.height()), mode, scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

private:
    QPixmap pixmapFor(int side, QIcon::Mode mode, qreal ratio) const
    {
        const QPalette palette = QApplication::palette();
        QColor color = tint_.isValid() ? tint_ : palette.color(QPalette::WindowText);
        // Selection overrides even an explicit tint, while disabling scales the alpha of whichever
        // colour was chosen: an alpha of 0.5 becomes 0.175.
        if (mode == QIcon::Selected) color = palette.color(QPalette::HighlightedText);
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.35f);
        return Icons::pixmap(name_, side, color, ratio);
    }

    QString name_;
    QColor tint_;
};

} // namespace

QStringList names()
{
    (void)renderer(QStringLiteral("chevron.right")); // registers the resource
    QStringList found;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        found << file.chopped(4);
    found.sort();
    return found;
}

bool has(const QString& name) { return renderer(name) != nullptr; }

QIcon icon(const QString& name, const QColor& tint)
{
    if (!has(name)) return QApplication::style()->standardIcon(QStyle::SP_TitleBarContextHelpButton);
    return QIcon(new TintedEngine(name, tint));
}

QPixmap pixmap(const QString& name, int pixels, const QColor& tint, qreal ratio)
{
    QSvgRenderer* svg = renderer(name);
    if (svg == nullptr || pixels <= 0) return {};
    // Drawn once per symbol, size, tint and ratio: list delegates ask for the same one every row.
    const QString key = QStringLiteral("orlet-icon-%1-%2-%3-%4").arg(name).arg(pixels).arg(tint.rgba()).arg(ratio);
    QPixmap drawn;
    if (QPixmapCache::find(key, &drawn)) return drawn;
    // Rounded to whole device pixels, 13 at ratio 1.5 becoming 20, and at least one so that the
    // image is never empty.
    const int device = std::max(1, qRound(pixels * ratio));
    drawn = QPixmap::fromImage(tinted(*svg, QSize(device, device), tint));
    // Set before the insert so that cached copies carry it too; without it a symbol of 16 at ratio
    // 2 would measure 32.
    drawn.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, drawn);
    return drawn;
}

void setSymbol(QLabel* label, const QString& name, int pixels, QColor (*tint)())
{
    // The tint function is called inside the callback, not here, so each run takes the colour and
    // the label's pixel ratio of that moment.
    Theme::follow(label, [label, name, pixels, tint] {
        label->setPixmap(pixmap(name, pixels, tint(), label->devicePixelRatioF()));
    });
}

} // namespace VeltraneOrlet::Icons
