/*
 * Builds each font from the application's current font, changing only its pixel size and weight.
 */
#include "VeltraneOrlet/views/common/Fonts.hpp"

#include <QApplication>

namespace VeltraneOrlet::Fonts {

QFont sized(int pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace VeltraneOrlet::Fonts
