/*
 * Ties the main window's widgets to the model. A chosen sidebar row sets the model's screen, and a
 * changed screen selects its row. Three other model signals lead to refreshBanner, which decides
 * from the model alone what the banner says and whether it shows. A put-back message also starts a
 * single-shot timer there; endPutBackWait ends that wait on the timeout, for another message or
 * for a deletion, and may clear the message in the model. waitingMessage_ holds a value just while
 * such a wait runs.
 */
#include "VeltraneOrlet/views/shell/RootView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/shell/DetailHost.hpp"
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace VeltraneOrlet {

RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      sidebar_(new QListWidget),
      detail_(new DetailHost(model)),
      banner_(new ProgressBanner(this))
{
    setObjectName(QStringLiteral("rootView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(18, 18));
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows as the platform's sidebars have them: inset, rounded, the selection in the accent.
    Theme::follow(sidebar_, [sidebar = sidebar_] {
        sidebar->setStyleSheet(
            QStringLiteral("QListWidget { background: %1; border: none; padding-top: 8px; outline: 0; }"
                           "QListWidget::item { color: %2; border-radius: 6px; margin: 1px 8px; padding-left: 4px; }"
                           "QListWidget::item:selected { background: %3; color: white; }")
                .arg(Theme::sidebar().name(), Theme::toneColor(Theme::Tone::primary).name(), Theme::accent().name()));
    });
    // The keyboard's place: a mark inside the chosen row while the keyboard is in use.
    sidebar_->setItemDelegate(new FocusMark::StyledRowDelegate(QMargins(8, 1, 8, 1), sidebar_));
    FocusMark::track(sidebar_, sidebar_->viewport());
    // Rows are added in the order of allScreens, so a row's number is also its index there; the
    // row handler and selectScreen both count on that.
    for (const Screen screen : allScreens) {
        auto* row = new QListWidgetItem(Icons::icon(screenSymbol(screen), Theme::accent()), screenTitle(screen), sidebar_);
        row->setSizeHint(QSize(1, 30));
    }
    // The splitter becomes the parent of both widgets, which were made without one. The banner
    // stays a child of this view outside the layout, so placeBanner has to position it by hand.
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    // Width gained by enlarging the window goes to the detail column, while the sidebar keeps its
    // own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    splitter_->setSizes({sidebarIdealWidth, 10'000});

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when nothing is current, which must not reach the array.
        if (row >= 0 && row < int(allScreens.size())) model_.setScreen(allScreens[std::size_t(row)]);
    });
    connect(&model_, &AppModel::screenChanged, this, &RootView::selectScreen);
    // Signals tell only of later changes, so the screen the model already holds is selected here
    // by hand.
    selectScreen();

    putBackWait_.setSingleShot(true);
    putBackWait_.setTimerType(Qt::PreciseTimer); // never ends early
    connect(&putBackWait_, &QTimer::timeout, this, &RootView::endPutBackWait);
    connect(&model_, &AppModel::isDeletingChanged, this, &RootView::refreshBanner);
    connect(&model_, &AppModel::deletingTitleChanged, this, &RootView::refreshBanner);
    connect(&model_, &AppModel::putBackMessageChanged, this, &RootView::refreshBanner);
    refreshBanner();
}

void RootView::selectScreen()
{
    const auto found = std::find(allScreens.begin(), allScreens.end(), model_.screen());
    const int row = int(found - allScreens.begin());
    // Leaving an equal row alone ends the round trip: a click sets the model's screen, whose
    // signal comes back here and finds the row already current.
    if (sidebar_->currentRow() != row) sidebar_->setCurrentRow(row);
}

void RootView::refreshBanner()
{
    // A copy, because endPutBackWait below can clear the model's message and the comparison after
    // it needs the old text.
    const std::optional<std::string> message = model_.putBackMessage();
    if (model_.isDeleting()) {
        // The deletion's banner takes the place of a put-back message, which goes for good.
        endPutBackWait();
        const QString title = model_.deletingTitle() ? Text::of(*model_.deletingTitle()) : Text::of(Texts::noTitleYet);
        banner_->setContent(Text::of(Texts::movingToTrash) + title, true, [this] { model_.cancelDeletion(); });
    } else if (message) {
        // The same text again keeps the running wait; another text starts a wait of its own.
        if (waitingMessage_ != message) {
            endPutBackWait();
            if (model_.putBackMessage() != message) return; // the ending changed it; its own call shows the rest
            waitingMessage_ = message;
            putBackWait_.start(MainThread::clampedMilliseconds(model_.timing().putBackMessage));
        }
        banner_->setContent(Text::of(*message), false, nullptr);
    } else {
        // With no message left this stops a timer still running for one that was cleared
        // elsewhere.
        endPutBackWait();
    }
    // Asks the model again instead of using `message`, which may be out of date once a wait has
    // ended.
    const bool shown = model_.isDeleting() || model_.putBackMessage().has_value();
    banner_->setVisible(shown);
    if (shown) {
        placeBanner();
        // The splitter is a sibling that fills the view, so the banner has to lie above it in the
        // stacking order.
        banner_->raise();
    }
}

void RootView::endPutBackWait()
{
    if (!waitingMessage_) return;
    putBackWait_.stop();
    const std::optional<std::string> began = std::move(waitingMessage_);
    // A moved-from optional still counts as holding a value, so it is reset explicitly. This has
    // to come before the model is told: a change signal that leads back here then finds no wait
    // and returns at once.
    waitingMessage_.reset();
    // If the wait began with "A" and the model now holds "B", only the timer stops and "B" stays
    // for a wait of its own.
    if (model_.putBackMessage() == began) model_.setPutBackMessage(std::nullopt);
}

void RootView::placeBanner()
{
    // Leaves 24 pixels free on each side. In a view 400 wide, a banner wanting 500 gets 352 and
    // starts at x = 24; one wanting 300 keeps its width and starts at 50. Below 48 the width is
    // held at zero, not negative.
    const int widest = std::max(0, width() - 2 * 24);
    const QSize wanted = banner_->sizeHint();
    const int bannerWidth = std::min(wanted.width(), widest);
    banner_->setGeometry((width() - bannerWidth) / 2, height() - bannerBottomGap - wanted.height(), bannerWidth,
                         wanted.height());
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (banner_->isVisible()) placeBanner();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each opening of the window (not a restore from the dock): the unattended snapshot run decides
    // by itself whether it has anything to do.
    if (!event->spontaneous())
        MainThread::post(model_.receiver(), [](AppModel& model) { model.scheduleSnapshotWithoutScan(); });
}

} // namespace VeltraneOrlet
