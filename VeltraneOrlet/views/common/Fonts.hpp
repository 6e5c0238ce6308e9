#pragma once

#include <QFont>

// The text sizes of the windows, in pixels (one point of the layout is one device-independent
// pixel).
namespace VeltraneOrlet::Fonts {

inline constexpr int bodySize = 13;
inline constexpr int calloutSize = 12;
inline constexpr int captionSize = 10;
inline constexpr int title3Size = 15;

// The application's font family at `pixels`, with `weight`.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal);
inline QFont body(QFont::Weight weight = QFont::Normal) { return sized(bodySize, weight); }
inline QFont callout(QFont::Weight weight = QFont::Normal) { return sized(calloutSize, weight); }
inline QFont caption(QFont::Weight weight = QFont::Normal) { return sized(captionSize, weight); }
inline QFont title3(QFont::Weight weight = QFont::Normal) { return sized(title3Size, weight); }

} // namespace VeltraneOrlet::Fonts
