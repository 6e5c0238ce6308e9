/*
 * Starts scans from a row of two buttons and keeps the row's enabled state in step with the model.
 * Clicks go straight to the model, held by reference, and its access and scan state signals both
 * lead to refresh().
 */
#include "VeltraneOrlet/views/common/ScanButtons.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include <QHBoxLayout>

namespace VeltraneOrlet {

bool accessMissing(const AppModel& model)
{
    // An empty optional and one holding false both differ from one holding true.
    return !model.options().allowWithoutFullDiskAccess && model.fullDiskAccess() != std::optional<bool>(true);
}

ScanButtons::ScanButtons(AppModel& model, WhileScanning whileScanning, int spacing, QWidget* parent)
    : QWidget(parent),
      model_(model),
      whileScanning_(whileScanning),
      wholeDisk_(new ProminentButton(Text::of(Texts::scanWholeDisk), this)),
      folder_(new QPushButton(Text::of(Texts::scanAFolder), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A negative spacing leaves the layout's own.
    if (spacing >= 0) row->setSpacing(spacing);
    row->addWidget(wholeDisk_);
    row->addWidget(folder_);
    connect(wholeDisk_, &QPushButton::clicked, this,
            [this] { model_.startScan(model_.environment().core.dataVolumePath()); });
    connect(folder_, &QPushButton::clicked, this, [this] { model_.chooseFolderAndScan(); });
    connect(&model_, &AppModel::fullDiskAccessChanged, this, &ScanButtons::refresh);
    connect(&model_, &AppModel::scanStateChanged, this, &ScanButtons::refresh);
    // The signals tell only of later changes, so the first state is set here.
    refresh();
}

void ScanButtons::refresh()
{
    const bool scanning = model_.scanState() == AppModel::ScanState::scanning;
    // Disabling the row widget disables both buttons with it.
    setEnabled(!accessMissing(model_) && !(scanning && whileScanning_ == WhileScanning::disabled));
}

} // namespace VeltraneOrlet
