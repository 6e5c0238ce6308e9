/*
 * A sheet that asks for disk access and waits until it is there. The user cannot dismiss it:
 * Escape and the window's close button do nothing, so it goes when other code hides it. While it
 * is shown and the model says access is missing, a timer has the model check again; hiding it in
 * mid-wait stops the timer and checks one last time.
 */
#include "VeltraneOrlet/views/shell/OnboardingView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include "OrletCore/paths/FullDiskAccess.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace VeltraneOrlet {

OnboardingView::OnboardingView(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model), openSettings_(new ProminentButton(Text::of(Texts::openPrivacySettings)))
{
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(Text::windowTitle(Texts::onboardingTitle));
    // With the width fixed, wrapped texts can only make the sheet taller.
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    QLabel* shield = pictureLabel(this);
    shield->setObjectName(QStringLiteral("onboardingSymbol"));
    shield->setPixmap(Icons::pixmap(QStringLiteral("lock.shield"), 36, Theme::accent(), devicePixelRatioF()));
    heading->addWidget(shield, 0, Qt::AlignVCenter);
    QLabel* title =
        plainLabel(Text::of(Texts::onboardingTitle), this, {.font = Fonts::title3(QFont::DemiBold), .wraps = true});
    heading->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(heading);

    column->addWidget(
        plainLabel(Text::of(Texts::onboardingPromise), this, {.tone = Theme::Tone::secondary, .wraps = true}));

    // Only where this desktop has the pane: on Linux, access is not something to grant.
    const std::string pane(OrletCore::FullDiskAccess::settingsURL);
    openSettings_->setEnabled(model_.canOpenURL(pane));
    // `pane` is captured by value, since the click comes long after the constructor's local string
    // is gone.
    connect(openSettings_, &QPushButton::clicked, this, [this, pane] { model_.openURL(pane); });
    // A push button in a QDialog is auto-default otherwise, and Enter could press it.
    openSettings_->setAutoDefault(false);
    openSettings_->setObjectName(QStringLiteral("openSettings"));
    openSettings_->setFocus(); // its one control, where there is the pane to open
    column->addWidget(openSettings_, 0, Qt::AlignLeft);

    auto* help = new QVBoxLayout;
    help->setSpacing(8);
    const LabelLook helpLook{.font = Fonts::callout(), .tone = Theme::Tone::secondary, .wraps = true};
    for (const char* line : {Texts::onboardingNotInList, Texts::onboardingAfterUpdate})
        help->addWidget(plainLabel(Text::of(line), this, helpLook));
    column->addLayout(help);

    auto* waiting = new QHBoxLayout;
    waiting->setSpacing(8);
    waiting->addWidget(new Spinner(Spinner::Size::small, this), 0, Qt::AlignVCenter);
    QLabel* note = plainLabel(Text::of(Texts::onboardingWaiting), this,
                              {.font = Fonts::caption(), .tone = Theme::Tone::secondary, .wraps = true});
    waiting->addWidget(note, 1, Qt::AlignVCenter);
    column->addLayout(waiting);

    // Only set up here; showEvent starts the timer.
    poll_.setInterval(MainThread::clampedMilliseconds(model_.timing().onboardingPoll));
    connect(&poll_, &QTimer::timeout, this, &OnboardingView::probe);
}

// QDialog sends Escape here, and its own version would hide the sheet.
void OnboardingView::reject() {}

// Ignoring the event keeps the window open; hide() sends no close event, so code can still take
// the sheet away.
void OnboardingView::closeEvent(QCloseEvent* event) { event->ignore(); }

void OnboardingView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // When access is already there no timer runs, and hideEvent then skips its last check too.
    if (model_.accessMissing()) poll_.start();
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Closed while waiting: the wait ends early and one more probe runs.
    if (!poll_.isActive()) return;
    // An idle timer means nothing was being waited for, or that probe() is at work and its own
    // check hid the sheet; going on would check again from inside that check.
    poll_.stop();
    model_.refreshFullDiskAccess();
}

void OnboardingView::probe()
{
    // Stopped first: the probe's answer may close the sheet, which then needs no further probe.
    poll_.stop();
    model_.refreshFullDiskAccess();
    // Started anew after each check, so a full interval passes before the next one. Without the
    // visibility test, a sheet hidden during the check while access is still missing would go on
    // polling unseen.
    if (model_.accessMissing() && isVisible()) poll_.start();
}

} // namespace VeltraneOrlet
