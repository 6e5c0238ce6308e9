#include "VeltraneOrlet/views/shell/WindowPlace.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VeltraneOrlet::WindowPlace {
namespace {

// A rectangle in 64-bit numbers, so that no edge of a kept place or a screen can overflow.
struct Box {
    std::int64_t x = 0, y = 0, width = 0, height = 0;

    std::int64_t right() const { return x + width; } // one past the last column
    std::int64_t bottom() const { return y + height; }

    bool contains(const Box& inner) const
    {
        return inner.x >= x && inner.y >= y && inner.right() <= right() && inner.bottom() <= bottom();
    }
    std::int64_t overlap(const Box& other) const
    {
        const std::int64_t across = std::min(right(), other.right()) - std::max(x, other.x);
        const std::int64_t down = std::min(bottom(), other.bottom()) - std::max(y, other.y);
        // Each side is at most a screen's, so the product stays far below the limit.
        return across > 0 && down > 0 ? across * down : 0;
    }
};

Box boxOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

std::optional<std::int64_t> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    constexpr double least = std::numeric_limits<int>::min(), most = std::numeric_limits<int>::max();
    if (!(number >= least && number <= most) || std::trunc(number) != number) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// The kept size whose frame fits the room, but never below the least the window takes.
Box sizedFor(const Kept& kept, const Box& room, QSize least)
{
    return {kept.x, kept.y, std::max<std::int64_t>(std::min(kept.width, room.width - frameAllowance.width()), least.width()),
            std::max<std::int64_t>(std::min(kept.height, room.height - frameAllowance.height()), least.height())};
}

} // namespace

std::optional<Kept> read(const std::string& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject stored = document.object();
    const auto x = wholeNumber(stored.value(QStringLiteral("x"))), y = wholeNumber(stored.value(QStringLiteral("y")));
    const auto width = wholeNumber(stored.value(QStringLiteral("width")));
    const auto height = wholeNumber(stored.value(QStringLiteral("height")));
    if (!x || !y || !width || !height) return std::nullopt;
    return Kept{*x, *y, *width, *height, stored.value(QStringLiteral("maximized")).toBool()};
}

QRect roomOn(const QRect& available, const QRect& whole)
{
    if (available != whole) return available;
    return {available.x(), available.y(), available.width(), std::max(0, available.height() - panelsHeight)};
}

QSize fitting(QSize wanted, const QRect& room, QSize least)
{
    const Box window = sizedFor({0, 0, wanted.width(), wanted.height()}, boxOf(room), least);
    return {static_cast<int>(window.width), static_cast<int>(window.height)};
}

std::optional<QRect> onScreens(const Kept& kept, const std::vector<QRect>& areas, QSize least)
{
    if (areas.empty()) return std::nullopt;
    for (const QRect& rect : areas) {
        const Box area = boxOf(rect);
        const Box window = sizedFor(kept, area, least);
        if (area.contains({window.x, window.y, window.width, titleStripHeight}))
            return QRect(static_cast<int>(window.x), static_cast<int>(window.y), static_cast<int>(window.width),
                         static_cast<int>(window.height));
    }
    const Box keptBox{kept.x, kept.y, kept.width, kept.height};
    const auto most = std::max_element(areas.begin(), areas.end(), [&](const QRect& a, const QRect& b) {
        return keptBox.overlap(boxOf(a)) < keptBox.overlap(boxOf(b));
    });
    // The first of the largest, which is the primary when no screen shows any of it.
    const Box area = boxOf(keptBox.overlap(boxOf(*most)) > 0 ? *most : areas.front());
    const Box window = sizedFor(kept, area, least);
    // Its frame in the middle; a window larger than the room keeps its top-left corner, and with it
    // the title, on the screen.
    const std::int64_t x = area.x + std::max<std::int64_t>(0, (area.width - window.width - frameAllowance.width()) / 2);
    const std::int64_t y = area.y + std::max<std::int64_t>(0, (area.height - window.height - frameAllowance.height()) / 2);
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(window.width),
                 static_cast<int>(window.height));
}

} // namespace VeltraneOrlet::WindowPlace
