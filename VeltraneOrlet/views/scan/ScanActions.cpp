/*
 * Keeps one pair of scan actions per model, both enabled just while the model can start a scan.
 * The pair is a child object of the model, which is how of() finds it again and why it is
 * destroyed with the model. Triggering an action calls the model, whose signals lead back to
 * refresh().
 */
#include "VeltraneOrlet/views/scan/ScanActions.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include <QAction>
#include <QKeySequence>

namespace VeltraneOrlet {

ScanActions& ScanActions::of(AppModel& model)
{
    if (auto* made = model.findChild<ScanActions*>(QString(), Qt::FindDirectChildrenOnly)) return *made;
    return *new ScanActions(model);
}

ScanActions::ScanActions(AppModel& model)
    : QObject(&model),
      model_(model),
      wholeDisk_(new QAction(Text::withMnemonic(Text::of(Texts::scanWholeDisk), u'W'), this)),
      folder_(new QAction(Text::withMnemonic(Text::of(Texts::scanAFolder), u'F'), this))
{
    wholeDisk_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    folder_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(wholeDisk_, &QAction::triggered, this, [this] { model_.startWholeDiskScan(); });
    connect(folder_, &QAction::triggered, this, [this] { model_.chooseFolderAndScan(); });
    connect(&model_, &AppModel::scanStateChanged, this, &ScanActions::refresh);
    connect(&model_, &AppModel::fullDiskAccessChanged, this, &ScanActions::refresh);
    // The signals tell of later changes only, so the state at the start is read here.
    refresh();
}

void ScanActions::refresh()
{
    const bool enabled = model_.canStartScan();
    wholeDisk_->setEnabled(enabled);
    folder_->setEnabled(enabled);
}

} // namespace VeltraneOrlet
