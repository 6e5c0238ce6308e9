#include "VeltraneOrlet/views/common/Divider.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QPainter>

namespace VeltraneOrlet {

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("divider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    // Read when drawn, so the line follows the appearance.
    QPainter(this).fillRect(rect(), Theme::hairline());
}

} // namespace VeltraneOrlet
