/*
 * Centres a message, the scan buttons and a spinner in one column, and shows the spinner while the
 * model reports a running scan. The buttons follow the scan actions by themselves, so refresh()
 * deals with the spinner alone.
 */
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace VeltraneOrlet {

ScanFirst::ScanFirst(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      buttons_(new ScanButtons(model)),
      spinner_(new Spinner(Spinner::Size::small))
{
    setObjectName(QStringLiteral("scanFirst"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and its equal at the end keep the group in the vertical middle.
    column->addStretch(1);
    column->addWidget(plainLabel(Text::of(Texts::scanFirstMessage), this, {.tone = Theme::Tone::secondary}), 0,
                      Qt::AlignHCenter);
    // The buttons and the spinner were made without a parent; adding them to the layout makes this
    // widget their owner.
    column->addWidget(buttons_, 0, Qt::AlignHCenter);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(&model_, &AppModel::scanStateChanged, this, &ScanFirst::refresh);
    refresh();
}

void ScanFirst::refresh() { spinner_->setVisible(model_.scanState() == AppModel::ScanState::scanning); }

} // namespace VeltraneOrlet
