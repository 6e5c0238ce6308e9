/*
 * Lays a spinner, a line of text and a stop button in one row and paints a rounded capsule behind
 * them. setContent replaces what all three show in one call and keeps the caller's callback for
 * the button. When the banner shows and where it sits are left to its owner.
 */
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/SmallButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace VeltraneOrlet {

ProgressBanner::ProgressBanner(QWidget* parent)
    : QWidget(parent),
      spinner_(new Spinner(Spinner::Size::small, this)),
      text_(new ElidedLabel({}, Qt::ElideMiddle, this)),
      stop_(new SmallButton(Text::of(Texts::stopAfterThisItem), this))
{
    setObjectName(QStringLiteral("progressBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    text_->setObjectName(QStringLiteral("bannerText"));
    text_->setFont(Fonts::callout());
    row->addWidget(text_, 1, Qt::AlignVCenter);
    stop_->setObjectName(QStringLiteral("stopAfterThisItem"));
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    // Connected once and reading cancel_ at the click, so setContent can swap the callback without
    // touching the connection.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (cancel_) cancel_();
    });
}

void ProgressBanner::setContent(const QString& text, bool showsSpinner, std::function<void()> cancel)
{
    text_->setText(text);
    spinner_->setVisible(showsSpinner);
    cancel_ = std::move(cancel);
    // Asks the member, since `cancel` has been moved from by now. An empty callback hides the
    // button.
    stop_->setVisible(static_cast<bool>(cancel_));
    adjustSize();
}

QString ProgressBanner::text() const { return text_->text(); }

void ProgressBanner::paintEvent(QPaintEvent*)
{
    // A capsule of the window's material, a little apart from what lies under it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the one-pixel edge inside the widget: 200 by 40 gives a
    // body of 199 by 39, with corners of radius 19.5.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(body, body.height() / 2, body.height() / 2);
    QColor material = Theme::card();
    material.setAlphaF(0.94f);
    painter.fillPath(capsule, material);
    QColor edge = Theme::hairline();
    // Doubled but capped, as an alpha must not pass 1: 0.3 becomes 0.6, 0.7 becomes 1.
    edge.setAlphaF(std::min(1.0f, edge.alphaF() * 2));
    painter.setPen(QPen(edge, 1));
    painter.drawPath(capsule);
}

} // namespace VeltraneOrlet
