#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/frame/ScreenFrame.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/TableView.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {


// Seconds; -1 stands for any age.
const std::vector<Picker::Choice> ageChoices{
    {Texts::anyAge, -1},
    {"7 days", 604'800},
    {"30 days", 2'592'000},
    {"90 days", 7'776'000},
};

} // namespace

TidyView::TidyView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), folderModel_(new EmptyFolderModel(model, this)),
      shortcutModel_(new BrokenShortcutModel(model, this)), shownAge_(model.emptyFolderFinder().minimumAge)
{
    setObjectName(QStringLiteral("tidyView"));
    const ScreenFrame frame = frameScreen(*this, QBoxLayout::LeftToRight);
    QWidget* header = frame.header;
    QBoxLayout* row = frame.headerLayout;

    // The list switch: a title and two segments.
    auto* switcher = new QWidget(header);
    switcher->setObjectName(QStringLiteral("listPicker"));
    auto* switcherLayout = new QHBoxLayout(switcher);
    switcherLayout->setContentsMargins(0, 0, 0, 0);
    switcherLayout->setSpacing(0);
    switcherLayout->addWidget(plainLabel(Text::of(Texts::listPicker), switcher));
    switcherLayout->addSpacing(6);
    auto* segments = new QButtonGroup(switcher);
    segments->setExclusive(true);
    const char* segmentTitles[] = {Texts::emptyFoldersTab, Texts::brokenShortcutsTab};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(Text::of(segmentTitles[i]), switcher);
        segment->setCheckable(true);
        segment->setChecked(i == tab_);
        segment->setObjectName(i == 0 ? QStringLiteral("emptyFoldersTab") : QStringLiteral("brokenShortcutsTab"));
        segments->addButton(segment, i);
        switcherLayout->addWidget(segment);
        tabButtons_[i] = segment;
        // The chosen segment stands out in both appearances, not only by the style's shading.
        const auto mark = [segment](bool chosen) {
            QFont font = segment->font();
            font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
            segment->setFont(font);
            Theme::setTone(segment, chosen ? Theme::Tone::accent : Theme::Tone::primary);
        };
        connect(segment, &QPushButton::toggled, segment, mark);
        mark(true);
        segment->setMinimumWidth(segment->sizeHint().width()); // no jump when the mark moves
        mark(segment->isChecked());
    }
    connect(segments, &QButtonGroup::idClicked, this, &TidyView::setTab);
    switcher->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(switcher);

    agePicker_ = new Picker(Texts::olderThan, ageChoices, header);
    agePicker_->setObjectName(QStringLiteral("olderThanPicker"));
    connect(agePicker_, &Picker::picked, this, [this](double seconds) {
        OrletCore::EmptyFolderFinder finder = model_.emptyFolderFinder();
        finder.minimumAge = seconds < 0 ? std::nullopt : std::optional<double>(seconds);
        model_.setEmptyFolderFinder(std::move(finder));
    });
    row->addWidget(agePicker_);
    row->addStretch(1);
    spinner_ = new Spinner(Spinner::Size::small, header);
    spinner_->setObjectName(QStringLiteral("tidySpinner"));
    row->addWidget(spinner_);

    moveButton_ = new MoveButton(header);
    handOver(*moveButton_, model_,
             {.lists = {folderModel_, shortcutModel_}, .shown = [this]() -> TickableModel& { return shownModel(); }});
    row->addWidget(moveButton_);
    content_ = frame.content;
    scanFirst_ = new ScanFirst(model_, content_);
    noFolders_ = emptyText(Text::of(Texts::noEmptyFolders), content_);
    noShortcuts_ = emptyText(Text::of(Texts::noBrokenShortcuts), content_);
    folderTable_ = new TableView(*folderModel_, [this](const std::string& path) { model_.reveal(path); }, content_);
    shortcutTable_ = new TableView(*shortcutModel_, [this](const std::string& path) { model_.reveal(path); }, content_);
    folderTable_->setObjectName(QStringLiteral("emptyFoldersTable"));
    shortcutTable_->setObjectName(QStringLiteral("brokenShortcutsTable"));
    folderTable_->pressOnReturn(moveButton_);
    shortcutTable_->pressOnReturn(moveButton_);
    for (QWidget* page : {scanFirst_, static_cast<QWidget*>(noFolders_), static_cast<QWidget*>(noShortcuts_),
                          static_cast<QWidget*>(folderTable_), static_cast<QWidget*>(shortcutTable_)})
        content_->addWidget(page);

    connect(&model_, &AppModel::treeVersionChanged, this, [this] { model_.refreshTidy(false); });
    // The finder itself has no equality: only a change of its age asks for a forced run.
    connect(&model_, &AppModel::emptyFolderFinderChanged, this, [this] {
        const std::optional<double> age = model_.emptyFolderFinder().minimumAge;
        showAge();
        if (age == shownAge_) return;
        shownAge_ = age;
        model_.refreshTidy(true);
    });
    connect(&model_, &AppModel::treeChanged, this, &TidyView::showContent);
    connect(&model_, &AppModel::tidyRunningChanged, this, &TidyView::showContent);
    connect(folderModel_, &QAbstractItemModel::modelReset, this, &TidyView::showContent);
    connect(shortcutModel_, &QAbstractItemModel::modelReset, this, &TidyView::showContent);

    showAge();
    showContent();
    model_.refreshTidy(false);
}

ItemsModel& TidyView::shownModel() const
{
    if (tab_ != emptyFolders) return *shortcutModel_;
    return *folderModel_;
}

void TidyView::setTab(int tab)
{
    if (tab == tab_) return;
    tab_ = tab;
    tabButtons_[tab_ == emptyFolders ? 0 : 1]->setChecked(true);
    // Ticks belong to the list they were made in; the move button counts the shown list's.
    folderModel_->clearTicks();
    shortcutModel_->clearTicks();
    showContent();
}

void TidyView::showAge()
{
    agePicker_->showValue(model_.emptyFolderFinder().minimumAge.value_or(-1));
}

void TidyView::showContent()
{
    agePicker_->setVisible(tab_ == emptyFolders);
    spinner_->setVisible(model_.tidyRunning());
    const bool folders = tab_ == emptyFolders;
    const ContentPages pages = folders ? ContentPages{scanFirst_, noFolders_, folderTable_}
                                       : ContentPages{scanFirst_, noShortcuts_, shortcutTable_};
    VeltraneOrlet::showContent(*content_, pages,
                               {.scanned = model_.tree() != nullptr,
                                .hasRows = shownModel().rowCount() > 0,
                                .rowsComing = model_.tidyRunning()});
}

} // namespace VeltraneOrlet
