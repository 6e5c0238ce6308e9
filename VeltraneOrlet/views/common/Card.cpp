#include "VeltraneOrlet/views/common/Card.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace VeltraneOrlet {

Card::Card(const QString& title, QWidget* trailing, QWidget* content, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("card"));
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    if (!title.isEmpty() || trailing != nullptr) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("cardHeader"));
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (!title.isEmpty()) {
            title_ = plainLabel(title, header_, {.font = Fonts::body(QFont::DemiBold), .tone = Theme::Tone::secondary});
            title_->setObjectName(QStringLiteral("cardTitle"));
            row->addWidget(title_, 0, Qt::AlignBaseline);
        }
        row->addStretch(1);
        if (trailing != nullptr) {
            trailing->setParent(header_);
            row->addWidget(trailing, 0, Qt::AlignBaseline);
        }
        layout_->addWidget(header_);
    }
    if (content != nullptr) setContent(content);
}

void Card::setContent(QWidget* content)
{
    if (content_ != nullptr) {
        layout_->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content_ != nullptr) {
        content_->setParent(this);
        layout_->addWidget(content_, 1);
        // A content that replaces another on a card on screen shows at once, not after the
        // next event (a picture taken meanwhile would show an empty card).
        if (isVisible()) content_->show();
    }
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the edge: half a pixel in, so its whole width lies on the card.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(edge, radius, radius);
    painter.fillPath(shape, Theme::card());
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawPath(shape);
}

} // namespace VeltraneOrlet
