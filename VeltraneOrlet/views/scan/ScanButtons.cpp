/*
 * Lays two buttons out in a row and passes their clicks on to the model's shared actions, whose
 * enabled state the whole row follows.
 */
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/scan/ScanActions.hpp"

#include <QAction>
#include <QHBoxLayout>

namespace VeltraneOrlet {

ScanButtons::ScanButtons(AppModel& model, int spacing, QWidget* parent)
    : QWidget(parent),
      wholeDisk_(new ProminentButton(Text::of(Texts::scanWholeDisk), this)),
      folder_(new QPushButton(Text::of(Texts::scanAFolder), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The default of -1 leaves the style's own spacing in place, while 0 sets the buttons edge to
    // edge.
    if (spacing >= 0) row->setSpacing(spacing);
    row->addWidget(wholeDisk_);
    row->addWidget(folder_);
    const ScanActions& actions = ScanActions::of(model);
    connect(wholeDisk_, &QPushButton::clicked, actions.wholeDisk(), &QAction::trigger);
    connect(folder_, &QPushButton::clicked, actions.folder(), &QAction::trigger);
    // One action speaks for both, as ScanActions switches the two together.
    connect(actions.wholeDisk(), &QAction::enabledChanged, this, &QWidget::setEnabled);
    setEnabled(actions.wholeDisk()->isEnabled());
}

} // namespace VeltraneOrlet
