#include "VeltraneOrlet/views/WindowSnapshot.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "OrletCore/platform/WholeFile.hpp"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace VeltraneOrlet::WindowSnapshot {
namespace {

constexpr double dimOpacity = 0.08;

bool isShownWindow(const QWidget* widget)
{
    return widget->isWindow() && widget->isVisible() && widget->parentWidget() == nullptr;
}

// The main window when it is shown, otherwise the first window shown (by creation order).
QWidget* chosenWindow()
{
    // The widgets' list has no order of its own; the shown windows' list is in the order they
    // were made.
    const QWindowList order = QGuiApplication::topLevelWindows();
    QWidgetList windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isShownWindow(widget) && widget->windowHandle() != nullptr) windows << widget;
    std::stable_sort(windows.begin(), windows.end(), [&order](const QWidget* a, const QWidget* b) {
        return order.indexOf(a->windowHandle()) < order.indexOf(b->windowHandle());
    });
    const QString mainTitle = Text::of(Texts::appName);
    for (QWidget* window : windows)
        if (isShownWindow(window) && window->windowTitle() == mainTitle) return window;
    for (QWidget* window : windows)
        if (isShownWindow(window)) return window;
    return nullptr;
}

} // namespace

bool applyAppearance(const std::vector<std::string>& arguments)
{
    const auto found = std::find(arguments.begin(), arguments.end(), "--appearance");
    if (found == arguments.end() || std::next(found) == arguments.end()) return false;
    Theme::apply(*std::next(found) == "dark" ? Theme::Appearance::dark : Theme::Appearance::light);
    return true;
}

std::optional<QImage> render(QWidget& window)
{
    if (!window.isVisible()) return std::nullopt;
    const QPixmap own = window.grab();
    if (own.isNull()) return std::nullopt;
    QImage image = own.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QDialog* sheet = openSheet(window);
    if (sheet == nullptr) return image;
    const QPixmap drawnSheet = sheet->grab();
    if (drawnSheet.isNull()) return image;

    // Pixels per point of the window.
    const double scale = double(image.width()) / std::max(1, window.width());
    QPainter painter(&image);
    // The dim lands only where the window's picture already has pixels.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), QColor::fromRgbF(0, 0, 0, float(dimOpacity)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPoint place = sheetPlace(window, sheet->width());
    painter.drawPixmap(QRectF(place.x() * scale, place.y() * scale, sheet->width() * scale, sheet->height() * scale),
                       drawnSheet, QRectF(drawnSheet.rect()));
    painter.end();
    return image;
}

bool write(const std::string& path)
{
    QWidget* window = chosenWindow();
    if (window == nullptr) return false;
    const std::optional<QImage> image = render(*window);
    if (!image) return false;
    // Made in memory and written through the one door that opens only a regular file or makes a
    // new one, and writes it whole or not at all: a FIFO or a device at the path would otherwise be
    // replaced, or written to, and a full disk would leave a cut picture in place of the earlier.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "PNG")) return false;
    const std::error_code failed =
        OrletCore::platform::writeWholeFile(path, std::string_view(png.constData(), std::size_t(png.size())), 0666);
    if (failed)
        std::fprintf(stderr, "VeltraneOrlet: the snapshot was not written: %s\n",
                     OrletCore::platform::whyNotWritten(path, failed).c_str());
    return !failed;
}

} // namespace VeltraneOrlet::WindowSnapshot
