/*
 * Builds the Tidy screen and keeps its controls in step with the AppModel. The age picker writes a
 * changed finder to the model, and the model's signal, not the picker, then updates the shown age
 * and asks for a new run. Switching lists changes only tab_, the ticks and the pages shown; both
 * item models live as long as the screen. The visible state is derived afresh in showContent, from
 * the tab, the model's running flag and the shown list's row count.
 */
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/TableView.hpp"
#include "VeltraneOrlet/views/screens/tidy/BrokenShortcutModel.hpp"
#include "VeltraneOrlet/views/screens/tidy/EmptyFolderModel.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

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

// shownAge_ starts as the model's present age, so a finder signal that leaves the age alone does
// not force a run. The item models are children of the screen, which deletes them.
TidyView::TidyView(AppModel& model, QWidget* parent)
    : CleanupScreen(model, QBoxLayout::LeftToRight, parent), folderModel_(new EmptyFolderModel(model, this)),
      shortcutModel_(new BrokenShortcutModel(model, this)), shownAge_(model.emptyFolderFinder().minimumAge)
{
    setObjectName(QStringLiteral("tidyView"));
    headerLayout()->addWidget(listSwitch());
    agePicker_ = makePicker(Texts::olderThan, ageChoices, QStringLiteral("olderThanPicker"), header(), [this](double seconds) {
        // A copy of the model's finder is changed, so its other settings survive a new age.
        OrletCore::EmptyFolderFinder finder = model_.emptyFolderFinder();
        // The picker deals in plain numbers, the finder in an optional: "30 days" arrives as
        // 2,592,000 and is kept, while -1 becomes no minimum at all.
        finder.minimumAge = seconds < 0 ? std::nullopt : std::optional<double>(seconds);
        model_.setEmptyFolderFinder(std::move(finder));
    });
    headerLayout()->addWidget(agePicker_);
    headerLayout()->addStretch(1);
    spinner_ = makeSpinner(QStringLiteral("tidySpinner"), header());
    headerLayout()->addWidget(spinner_);
    endHeader({.lists = {folderModel_, shortcutModel_}, .shown = [this]() -> TickableModel& { return shownModel(); }});
    // The pages must exist before showContent below can choose between them.
    addLists();

    connect(&model_, &AppModel::treeVersionChanged, this, [this] { model_.refreshTidy(false); });
    // The finder itself has no equality: only a change of its age asks for a forced run.
    connect(&model_, &AppModel::emptyFolderFinderChanged, this, [this] {
        const std::optional<double> age = model_.emptyFolderFinder().minimumAge;
        showAge();
        if (age == shownAge_) return;
        // Remembered before the run is asked for, so another signal with the same age returns
        // above.
        shownAge_ = age;
        model_.refreshTidy(true);
    });
    showContentOn({&AppModel::tidyRunningChanged}, {folderModel_, shortcutModel_});

    // The signals cover later changes only; these calls bring the picker, the pages and the rows
    // to the model's state at the start.
    showAge();
    showContent();
    model_.refreshTidy(false);
}

QWidget* TidyView::listSwitch()
{
    // The list switch: a title and two segments.
    auto* switcher = new QWidget(header());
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
        // tab_ already has its default from the class, so the first segment starts chosen and
        // matches the list shown.
        segment->setChecked(i == tab_);
        segment->setObjectName(i == 0 ? QStringLiteral("emptyFoldersTab") : QStringLiteral("brokenShortcutsTab"));
        // The button's id is its tab number, which idClicked hands to setTab.
        segments->addButton(segment, i);
        switcherLayout->addWidget(segment);
        tabButtons_[i] = segment;
        markChosen(*segment);
    }
    // idClicked comes from a user's click and not from setChecked, so setTab can check a button
    // without calling itself again.
    connect(segments, &QButtonGroup::idClicked, this, &TidyView::setTab);
    switcher->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return switcher;
}

void TidyView::markChosen(QPushButton& segment)
{
    // The chosen segment stands out in both appearances, not only by the style's shading.
    const auto mark = [&segment](bool chosen) {
        QFont font = segment.font();
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        segment.setFont(font);
        Theme::setTone(&segment, chosen ? Theme::Tone::accent : Theme::Tone::primary);
    };
    // toggled reaches the segment that loses the choice as well as the one that gains it, so both
    // are restyled.
    connect(&segment, &QPushButton::toggled, &segment, mark);
    // The heavier font is set just to measure the text at its widest; the segment's real state is
    // put back after the minimum width is taken.
    mark(true);
    segment.setMinimumWidth(segment.sizeHint().width()); // no jump when the mark moves
    mark(segment.isChecked());
}

void TidyView::addLists()
{
    QLabel* noFolders = emptyText(Text::of(Texts::noEmptyFolders), content());
    QLabel* noShortcuts = emptyText(Text::of(Texts::noBrokenShortcuts), content());
    auto* folderTable = new TableView(*folderModel_, [this](const std::string& path) { model_.reveal(path); }, content());
    auto* shortcutTable = new TableView(*shortcutModel_, [this](const std::string& path) { model_.reveal(path); }, content());
    folderTable->setObjectName(QStringLiteral("emptyFoldersTable"));
    shortcutTable->setObjectName(QStringLiteral("brokenShortcutsTable"));
    // Each table is paired with its own empty text, so showContent switches one pair at a time.
    folderPages_ = addPages(noFolders, folderTable);
    shortcutPages_ = addPages(noShortcuts, shortcutTable);
}

ItemsModel& TidyView::shownModel() const
{
    if (tab_ != emptyFolders) return *shortcutModel_;
    return *folderModel_;
}

void TidyView::setTab(int tab)
{
    // Choosing the shown tab again must not lose its ticks.
    if (tab == tab_) return;
    // Set before the ticks are cleared, so whoever asks shownModel() during the clearing gets the
    // new list.
    tab_ = tab;
    // Needed when code calls setTab; after a click the button is checked already and this changes
    // nothing.
    tabButtons_[tab_ == emptyFolders ? 0 : 1]->setChecked(true);
    // Ticks belong to the list they were made in; the move button counts the shown list's.
    folderModel_->clearTicks();
    shortcutModel_->clearTicks();
    showContent();
}

void TidyView::showAge()
{
    // No minimum age maps back to -1, the value of the picker's any-age choice.
    agePicker_->showValue(model_.emptyFolderFinder().minimumAge.value_or(-1));
}

void TidyView::showContent()
{
    // The age filter applies to empty folders alone, so the picker leaves with their list.
    agePicker_->setVisible(tab_ == emptyFolders);
    spinner_->setVisible(model_.tidyRunning());
    // Rows are counted in the shown list only; a missing tree is passed on apart from an empty
    // result, as is a run still going.
    showPages(tab_ == emptyFolders ? folderPages_ : shortcutPages_,
              {.scanned = model_.tree() != nullptr,
               .hasRows = shownModel().rowCount() > 0,
               .rowsComing = model_.tidyRunning()});
}

} // namespace VeltraneOrlet
