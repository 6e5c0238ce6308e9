#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FocusHandOver.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesDelegate.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

const std::vector<Picker::Choice> sizeChoices{
    {"1 MB", 1'000'000},
    {"10 MB", 10'000'000},
    {"100 MB", 100'000'000},
};

} // namespace

DuplicatesView::DuplicatesView(AppModel& model, QWidget* parent)
    : CleanupScreen(model, QBoxLayout::LeftToRight, parent), listModel_(new DuplicatesModel(model, this))
{
    setObjectName(QStringLiteral("duplicatesView"));
    addSearch();
    addList();

    connect(&model_, &AppModel::duplicateMinimumBytesChanged, this,
            [this] { sizePicker_->showValue(static_cast<double>(model_.duplicateMinimumBytes())); });
    for (auto changed : {&AppModel::duplicatesRunningChanged, &AppModel::duplicatesSearchedChanged,
                         &AppModel::duplicatesStoppedChanged, &AppModel::duplicateGroupsChanged,
                         &AppModel::duplicateProgressChanged, &AppModel::treeChanged})
        connect(&model_, changed, this, &DuplicatesView::showSearch);
    showContentOn({&AppModel::duplicatesSearchedChanged, &AppModel::duplicatesStoppedChanged,
                   &AppModel::duplicatesRunningChanged},
                  {listModel_});

    // A search started from the keyboard leaves the focus on "Cancel"; its end on the groups found,
    // or on the button that searches again.
    FocusHandOver::guard(searchButton_, [this] { return std::vector<QWidget*>{cancelButton_}; });
    FocusHandOver::guard(cancelButton_, [this] {
        QWidget* found = model_.duplicateGroups().empty() ? nullptr : groups_;
        return std::vector<QWidget*>{found, searchButton_};
    });

    sizePicker_->showValue(static_cast<double>(model_.duplicateMinimumBytes()));
    showSearch();
    showContent();
}

void DuplicatesView::addSearch()
{
    QWidget* header = this->header();
    QBoxLayout* row = headerLayout();
    sizePicker_ = makePicker(Texts::atLeast, sizeChoices, QStringLiteral("atLeastPicker"), header,
                             [this](double bytes) { model_.setDuplicateMinimumBytes(static_cast<std::uint64_t>(bytes)); });
    sizePicker_->setFixedWidth(170);
    row->addWidget(sizePicker_);

    searchButton_ = new QPushButton(header);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton_, &QPushButton::clicked, this, [this] {
        model_.findDuplicates();
        listModel_->clearTicks();
    });
    row->addWidget(searchButton_);
    // Cut at its end, with the whole line as its tooltip, where a narrow window leaves it too little.
    stopped_ = new ElidedLabel(Text::of(Texts::duplicatesStopped), Qt::ElideRight, header);
    stopped_->setTone(Theme::Tone::secondary);
    stopped_->setObjectName(QStringLiteral("duplicatesStopped"));
    row->addWidget(stopped_);
    spinner_ = makeSpinner(QStringLiteral("duplicatesSpinner"), header);
    row->addWidget(spinner_);
    progressBar_ = new QProgressBar(header);
    progressBar_->setObjectName(QStringLiteral("duplicatesProgress"));
    progressBar_->setFixedWidth(160);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 1000); // per mille: byte counts overflow an int
    row->addWidget(progressBar_);
    groupsFound_ = plainLabel({}, header, {.font = Fonts::caption(), .tone = Theme::Tone::secondary});
    groupsFound_->setObjectName(QStringLiteral("groupsFound"));
    row->addWidget(groupsFound_);
    cancelButton_ = new QPushButton(Text::of(Texts::cancel), header);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_.cancelDuplicates(); });
    row->addWidget(cancelButton_);
    row->addStretch(1);

    // The ticked copies, each naming the copy that stays, go to the model; then no ticks.
    endHeader({.lists = {listModel_}});
}

void DuplicatesView::addList()
{
    auto* emptyTexts = new QWidget(content());
    auto* texts = new QVBoxLayout(emptyTexts);
    texts->setSpacing(8);
    texts->addStretch(1);
    emptyTitle_ = plainLabel({}, emptyTexts, {.tone = Theme::Tone::secondary, .alignment = Qt::AlignCenter});
    emptyTitle_->setObjectName(QStringLiteral("duplicatesEmptyTitle"));
    texts->addWidget(emptyTitle_);
    const LabelLook leftOutLook{.font = Fonts::caption(), .tone = Theme::Tone::tertiary, .alignment = Qt::AlignCenter};
    texts->addWidget(plainLabel(Text::of(Texts::duplicatesLeftOut), emptyTexts, leftOutLook));
    texts->addStretch(1);

    groups_ = new RowView(RowView::Look::cleanup, content());
    groups_->setObjectName(QStringLiteral("duplicateGroups"));
    groups_->setHeaderHidden(true);
    groups_->setModel(listModel_);
    groups_->setItemDelegate(new DuplicatesDelegate([this](const std::string& path) { model_.reveal(path); }, groups_));
    groups_->setReveal([this](const std::string& path) { model_.reveal(path); });
    groups_->header()->setStretchLastSection(true);
    pages_ = addPages(emptyTexts, groups_);
}

void DuplicatesView::showSearch()
{
    const bool running = model_.duplicatesRunning();
    searchButton_->setText(Text::of(model_.duplicatesSearched() ? Texts::searchAgain : Texts::findDuplicates));
    searchButton_->setEnabled(model_.tree() != nullptr);
    // The coming button shows before the going one hides, so the focus has somewhere to go.
    (running ? cancelButton_ : searchButton_)->setVisible(true);
    (running ? searchButton_ : cancelButton_)->setVisible(false);
    // A search stopped before it found anything: the page must not read as a search that found
    // nothing; what it found before the stop shows as a list, as always.
    stopped_->setVisible(!running && model_.duplicatesSearched() && model_.duplicatesStopped() &&
                         model_.duplicateGroups().empty());

    const auto& progress = model_.duplicateProgress();
    const bool measured = progress && progress->bytesToCompare > 0;
    spinner_->setVisible(running && !measured);
    progressBar_->setVisible(running && measured);
    groupsFound_->setVisible(running && measured);
    if (measured) {
        const double share = static_cast<double>(progress->bytesCompared) / static_cast<double>(progress->bytesToCompare);
        progressBar_->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000));
        groupsFound_->setText(Text::counted(Texts::groupsFound, progress->groupsFound));
    }
}

void DuplicatesView::showContent()
{
    // Only a search that ran to its end found nothing. One that runs again has found nothing yet,
    // and one that was stopped had not looked everywhere: what the search does is shown instead,
    // under the header's progress or beside the line that it was stopped.
    const bool foundNothing =
        model_.duplicatesSearched() && !model_.duplicatesRunning() && !model_.duplicatesStopped();
    emptyTitle_->setText(Text::of(foundNothing ? Texts::noDuplicatesFound : Texts::duplicatesIntro));
    showPages(pages_, {.scanned = model_.tree() != nullptr, .hasRows = !model_.duplicateGroups().empty()});
}

} // namespace VeltraneOrlet
