#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusHandOver.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/scan/ScanActions.hpp"

#include <QMenu>
#include <QToolButton>

namespace VeltraneOrlet {

ScanToolbar::ScanToolbar(AppModel& model, QWidget* parent)
    : QToolBar(parent), model_(model), scan_(new QToolButton(this)), cancel_(new QToolButton(this))
{
    setObjectName(QStringLiteral("scanToolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(18, 18));

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    scan_->setObjectName(QStringLiteral("scanMenu"));
    scan_->setText(Text::of(Texts::scanMenu));
    scan_->setIcon(Icons::icon(QStringLiteral("arrow.clockwise"), Theme::accent()));
    scan_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scan_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(scan_);
    const ScanActions& actions = ScanActions::of(model_);
    menu->addAction(actions.wholeDisk());
    menu->addAction(actions.folder());
    scan_->setMenu(menu);
    // Shown only while no scan runs, so it follows the pair's rule then: disabled while access is
    // missing (the pair is disabled during a scan too, when this button has made way for the other).
    connect(actions.wholeDisk(), &QAction::enabledChanged, this, &ScanToolbar::refresh);
    // The body of the menu scans again what was last asked for.
    connect(scan_, &QToolButton::clicked, this, [this] { model_.startScan(model_.scanRoot()); });
    scanPlace_ = addWidget(scan_);

    cancel_->setObjectName(QStringLiteral("cancelScan"));
    cancel_->setText(Text::of(Texts::cancelScan));
    cancel_->setIcon(Icons::icon(QStringLiteral("stop.circle"), Theme::accent()));
    cancel_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(cancel_, &QToolButton::clicked, this, [this] { model_.cancelScan(); });
    cancelPlace_ = addWidget(cancel_);

    // The two take each other's place, and the focus: Space on "Scan" leaves it on "Cancel Scan",
    // and the scan's end on "Scan" again.
    FocusHandOver::guard(scan_, [this] { return std::vector<QWidget*>{cancel_}; });
    FocusHandOver::guard(cancel_, [this] { return std::vector<QWidget*>{scan_}; });

    connect(&model_, &AppModel::scanStateChanged, this, &ScanToolbar::refresh);
    refresh();
}

void ScanToolbar::refresh()
{
    const bool scanning = model_.scanState() == AppModel::ScanState::scanning;
    // The coming button shows before the going one hides, so the focus has somewhere to go: the
    // toolbar would show it only when it lays itself out again, while hiding the going one's place
    // disables that button at once, which sends the focus on.
    (scanning ? cancelPlace_ : scanPlace_)->setVisible(true);
    (scanning ? static_cast<QWidget*>(cancel_) : scan_)->setVisible(true);
    (scanning ? scanPlace_ : cancelPlace_)->setVisible(false);
    scan_->setEnabled(scanning || ScanActions::of(model_).wholeDisk()->isEnabled());
}

} // namespace VeltraneOrlet
