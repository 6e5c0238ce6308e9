/*
 * Builds the settings form and ties its controls to the model and to the login item's callbacks.
 * User actions go out through clicked and activated handlers, and the show methods bring the
 * stored state back into the widgets, with signals blocked where a control is set. The login
 * switch has no change signal connected here, so it is read again after each attempt to change it.
 * The controls must exist before the first calls to the show methods at the end of the
 * constructor.
 */
#include "VeltraneOrlet/views/settings/SettingsView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include "OrletCore/paths/FullDiskAccess.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// Wrapping is needed because the view has a fixed width: a long explanation grows downwards
// instead of being cut off.
QLabel* caption(const char* text, QWidget* parent)
{
    return plainLabel(Text::of(text), parent,
                      {.font = Fonts::caption(), .tone = Theme::Tone::secondary, .wraps = true});
}

QLabel* rowLabel(const char* text, QWidget* parent) { return plainLabel(Text::of(text), parent); }

QCheckBox* checkBox(const char* text, QWidget* parent) { return new QCheckBox(Text::of(text), parent); }

// A section of the form: a card with its title and rows of a grid.
QGridLayout* section(const char* title, QVBoxLayout* form, QWidget* parent)
{
    auto* content = new QWidget();
    // Controls are created with the view as parent, but adding them to this grid makes Qt reparent
    // them to `content`, so they live and move with the card.
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Column 0 takes the spare width, which pushes the controls in column 1 to the right edge.
    grid->setColumnStretch(0, 1);
    form->addWidget(new Card(Text::of(title), nullptr, content, parent));
    return grid;
}

} // namespace

SettingsView::SettingsView(AppModel& model, LoginItem loginItem, QWidget* parent)
    : QWidget(parent), model_(model), loginItem_(std::move(loginItem))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedWidth(width);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);

    QGridLayout* alerts = section(Texts::lowDiskSection, form, this);
    alert_ = checkBox(Texts::notifyWhenLow, this);
    alerts->addWidget(alert_, 0, 0, 1, 2, Qt::AlignLeft);
    alerts->addWidget(rowLabel(Texts::below, this), 1, 0);
    below_ = new QComboBox(this);
    // Entries are added in the order of `choices`, so a position in the box is also an index into
    // that array. Both the activated handler and showLowDisk() rely on this.
    for (const Choice& choice : choices) below_->addItem(Text::of(choice.label));
    alerts->addWidget(below_, 1, 1, Qt::AlignRight);
    login_ = checkBox(Texts::openAtLogin, this);
    alerts->addWidget(login_, 2, 0, 1, 2, Qt::AlignLeft);
    alerts->addWidget(caption(Texts::lowDiskExplanation, this), 3, 0, 1, 2);

    QGridLayout* privacy = section(Texts::privacySection, form, this);
    // Counts the rows because the first two are optional. With the access rows the journal lands
    // in row 2 and the explanation in row 3; without them they take rows 0 and 1, leaving no gap.
    int row = 0;
    // Full Disk Access is a permission only where the desktop has a settings pane to grant it in;
    // Linux has neither, and a "Granted" there would claim a right that does not exist.
    const std::string pane(OrletCore::FullDiskAccess::settingsURL);
    if (model_.canOpenURL(pane)) {
        privacy->addWidget(rowLabel(Texts::fullDiskAccessLabel, this), row, 0);
        access_ = plainLabel({}, this, {.tone = Theme::Tone::secondary});
        access_->setObjectName(QStringLiteral("fullDiskAccess"));
        privacy->addWidget(access_, row++, 1, Qt::AlignRight);
        privacy_ = new QPushButton(Text::of(Texts::openPrivacySettings), this);
        privacy_->setObjectName(QStringLiteral("openPrivacySettings"));
        // The address is captured by value, since the local string is gone by the time the button
        // is clicked.
        connect(privacy_, &QPushButton::clicked, this, [this, pane] { model_.openURL(pane); });
        privacy->addWidget(privacy_, row++, 0, 1, 2, Qt::AlignLeft);
    }
    privacy->addWidget(rowLabel(Texts::journalLabel, this), row, 0);
    journal_ = new ElidedLabel(Format::tildePath(model_.journal().url(), model_.home()), Qt::ElideMiddle, this);
    journal_->setObjectName(QStringLiteral("journalPath"));
    journal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    journal_->setTone(Theme::Tone::secondary);
    privacy->addWidget(journal_, row++, 1);
    // Spare width is split 1 to 3 in favour of the second column, so the journal's path is cut as
    // little as possible.
    privacy->setColumnStretch(1, 3);
    privacy->addWidget(caption(Texts::privacyExplanation, this), row, 0, 1, 2);
    form->addStretch(1);

    // clicked comes from user action and not from setChecked(), so showing a stored value does not
    // write it back to the model. The same goes for activated on the combo box below.
    connect(alert_, &QCheckBox::clicked, this, [this](bool on) { model_.setLowDiskEnabled(on); });
    connect(below_, &QComboBox::activated, this, [this](int choice) {
        // The bounds are tested before the cast, because a negative index would turn into a huge
        // unsigned one.
        if (choice >= 0 && static_cast<std::size_t>(choice) < choices.size())
            model_.setLowDiskThreshold(choices[static_cast<std::size_t>(choice)].threshold);
    });
    connect(login_, &QCheckBox::clicked, this, &SettingsView::switchLoginItem);
    connect(&model_, &AppModel::lowDiskChanged, this, &SettingsView::showLowDisk);
    connect(&model_, &AppModel::fullDiskAccessChanged, this, &SettingsView::showAccess);
    // The signals above report later changes only, so the present state is filled in once by hand.
    showLowDisk();
    showAccess();
    showLoginItem();
}

void SettingsView::showLowDisk()
{
    const OrletCore::LowDiskSettings& settings = model_.lowDisk();
    // Keeps toggled and similar signals from going out while the stored value is shown; the
    // blocker lifts itself at the end of the function.
    const QSignalBlocker quietAlert(alert_);
    alert_->setChecked(settings.enabled);
    int shown = -1; // a stored threshold that is none of the choices shows no choice
    // Finds the entry whose threshold equals the stored one, so a match on the third choice
    // selects index 2. The scan does not stop at a match: if two choices had the same threshold,
    // the later one would show.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].threshold == settings.threshold) shown = static_cast<int>(i);
    const QSignalBlocker quietBelow(below_);
    below_->setCurrentIndex(shown);
    // The threshold can be changed only while the alert is on, but it stays visible when the alert
    // is off.
    below_->setEnabled(settings.enabled);
}

void SettingsView::showAccess()
{
    // The label is made only where the settings pane can be opened, so on other desktops a change
    // signal ends here.
    if (access_ == nullptr) return;
    // Anything other than true reads as not granted, so the label claims access only when the
    // model confirms it.
    access_->setText(Text::of(model_.fullDiskAccess() == true ? Texts::granted : Texts::notGranted));
}

void SettingsView::showLoginItem()
{
    const QSignalBlocker quiet(login_);
    // The callback is tested before it is called, because calling an empty std::function throws;
    // without one the box shows as off.
    login_->setChecked(loginItem_.isEnabled && loginItem_.isEnabled());
}

void SettingsView::switchLoginItem(bool on)
{
    // With no setter nothing changes, and the reading below puts the box back to the actual state,
    // undoing the user's click.
    if (loginItem_.setEnabled) loginItem_.setEnabled(on);
    // Whatever the change did, the switch shows what the system now has: a refused change must not
    // leave it showing a state the system lacks.
    showLoginItem();
}

} // namespace VeltraneOrlet
