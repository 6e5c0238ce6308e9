/*
 * Lays out the filters, table and move button of a cleanup page and ties them to a query held by
 * the app model. A picker or kind toggle copies that query, changes one field and sets it back;
 * the change signal then updates the filters through showQuery() and asks for a refresh. The
 * system items box stays outside this loop and only changes what the list model lists. The filters
 * and the table must be built before showQuery() and showContent() first run, since both use those
 * widgets.
 */
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/TableView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldModel.hpp"

#include "OrletCore/scanning/FileKind.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace VeltraneOrlet {
namespace {

// Decimal units, as the labels say: 50 MB is 50'000'000 bytes, not 52'428'800.
const std::vector<Picker::Choice> sizeChoices{
    {"50 MB", 50'000'000},
    {"100 MB", 100'000'000},
    {"500 MB", 500'000'000},
    {"1 GB", 1'000'000'000},
};

// Seconds; -1 stands for any age.
const std::vector<Picker::Choice> ageChoices{
    {Texts::anyAge, -1},
    {"3 months", 7'776'000},
    {"6 months", 15'724'800},
    {"1 year", 31'536'000},
    {"2 years", 63'072'000},
};

// The least gap between the filters and the move button in the one-row header.
constexpr int wideGap = 8;

} // namespace

// The list model is made in the initialiser list because addFilters() already passes it to
// endHeader(), before addList() gives it to the table.
LargeOldView::LargeOldView(AppModel& model, QWidget* parent)
    : CleanupScreen(model, QBoxLayout::TopToBottom, parent), listModel_(new LargeOldModel(model, this))
{
    setObjectName(QStringLiteral("largeOldView"));
    addFilters();
    addList();

    connect(&model_, &AppModel::largeOldQueryChanged, this, [this] {
        showQuery();
        model_.refreshLargeOld(true);
    });
    connect(&model_, &AppModel::treeVersionChanged, this, [this] { model_.refreshLargeOld(false); });
    showContentOn({&AppModel::largeOldRunningChanged}, {listModel_});
    // The move button's size hint counts in arrangeHeader(), so the fit is checked again when the
    // ticks change, without waiting for a resize.
    connect(listModel_, &ItemsModel::ticksChanged, this, &LargeOldView::arrangeHeader);

    showQuery();
    showContent();
    model_.refreshLargeOld(false);
}

void LargeOldView::addFilters()
{
    // The header: the filters, and the move button beside them or, when they leave no room,
    // under them at the trailing edge.
    headerLayout()->setSpacing(8);
    wideRow_ = new QHBoxLayout();
    wideRow_->setSpacing(ScreenFrame::headerSpacing);
    headerLayout()->addLayout(wideRow_);

    filters_ = new QWidget(header());
    auto* filterRow = new QHBoxLayout(filters_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(ScreenFrame::headerSpacing);

    // The query is copied and set back whole, so the other filters keep their values. Pickers deal
    // in doubles, which hold these byte counts exactly.
    sizePicker_ = makePicker(Texts::atLeast, sizeChoices, QStringLiteral("atLeastPicker"), filters_, [this](double bytes) {
        OrletCore::LargeOldQuery query = model_.largeOldQuery();
        query.minimumBytes = static_cast<std::uint64_t>(bytes);
        model_.setLargeOldQuery(query);
    });
    agePicker_ = makePicker(Texts::notUsedFor, ageChoices, QStringLiteral("notUsedForPicker"), filters_, [this](double seconds) {
        OrletCore::LargeOldQuery query = model_.largeOldQuery();
        // The picker's -1 becomes an empty optional, meaning no age limit, and showQuery() turns
        // it back into -1. "3 months" arrives as 7'776'000, which is 90 days of 86'400 seconds.
        query.unusedFor = seconds < 0 ? std::nullopt : std::optional<double>(seconds);
        model_.setLargeOldQuery(query);
    });
    addKindsMenu();

    systemItems_ = new QCheckBox(Text::of(Texts::showSystemItems), filters_);
    systemItems_->setObjectName(QStringLiteral("showSystemItems"));
    systemItems_->setToolTip(Text::of(Texts::showSystemItemsHelp));
    connect(systemItems_, &QCheckBox::toggled, this, [this](bool on) { listModel_->setShowSystemItems(on); });

    spinner_ = makeSpinner(QStringLiteral("largeOldSpinner"), filters_);

    // The order here is the order on screen. The casts give the braced list one element type,
    // without which the loop would not compile.
    for (QWidget* filter : {static_cast<QWidget*>(sizePicker_), static_cast<QWidget*>(agePicker_),
                            static_cast<QWidget*>(kindsMenu_), static_cast<QWidget*>(systemItems_),
                            static_cast<QWidget*>(spinner_)})
        filterRow->addWidget(filter);
    wideRow_->addWidget(filters_);
    // The fixed gap remains when the stretch after it shrinks to nothing; arrangeHeader() counts
    // it as wideGap.
    wideRow_->addSpacing(wideGap);
    wideRow_->addStretch(1);

    endHeader({.lists = {listModel_}}, wideRow_);
    narrowRow_ = new QWidget(header());
    auto* narrowLayout = new QHBoxLayout(narrowRow_);
    narrowLayout->setContentsMargins(0, 0, 0, 0);
    narrowLayout->addStretch(1);
    // Hidden to match wide_, which starts as true; arrangeHeader() acts only when that value
    // changes.
    narrowRow_->hide();
    headerLayout()->addWidget(narrowRow_);
}

void LargeOldView::addKindsMenu()
{
    // The button gets its text in showQuery(), which names the number of kinds chosen.
    kindsMenu_ = new QPushButton(filters_);
    kindsMenu_->setObjectName(QStringLiteral("kindsMenu"));
    auto* kinds = new QMenu(kindsMenu_);
    for (OrletCore::FileKind kind : OrletCore::FileKinds::allCases) {
        if (kind == OrletCore::FileKind::folder) continue;
        QAction* toggle = kinds->addAction(Text::forButton(Text::of(OrletCore::FileKinds::title(kind))));
        toggle->setCheckable(true);
        // The kind is stored on the action so that showQuery() can match each toggle to the query.
        toggle->setData(static_cast<int>(kind));
        connect(toggle, &QAction::toggled, this, [this, kind](bool on) {
            OrletCore::LargeOldQuery query = model_.largeOldQuery();
            if (on)
                query.kinds.insert(kind);
            else
                query.kinds.erase(kind); // unticking the last kind means every kind again
            model_.setLargeOldQuery(query);
        });
    }
    kindsMenu_->setMenu(kinds);
}

void LargeOldView::addList()
{
    QLabel* nothing = emptyText(Text::of(Texts::nothingMatches), content());
    table_ = new TableView(*listModel_, [this](const std::string& path) { model_.reveal(path); }, content());
    pages_ = addPages(nothing, table_);
}

// Also runs after changes the filters made themselves, so it must not send them back to the model
// as new ones.
void LargeOldView::showQuery()
{
    const OrletCore::LargeOldQuery& query = model_.largeOldQuery();
    sizePicker_->showValue(static_cast<double>(query.minimumBytes));
    // An absent limit shows as -1, the value of the "any age" choice.
    agePicker_->showValue(query.unusedFor.value_or(-1));
    for (QAction* toggle : kindsMenu_->menu()->actions()) {
        // Without the blocker, setChecked() would emit toggled, whose handler would edit and set
        // the query again while the toggles are only partly updated. It lasts for one round of the
        // loop.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(query.kinds.contains(static_cast<OrletCore::FileKind>(toggle->data().toInt())));
    }
    kindsMenu_->setText(query.kinds.empty() ? Text::of(Texts::allKinds)
                                            : Text::counted(Texts::someKinds, static_cast<long long>(query.kinds.size())));
}

void LargeOldView::showContent()
{
    spinner_->setVisible(model_.largeOldRunning());
    // While a query runs with no rows yet, an empty table.
    showPages(pages_, {.scanned = model_.tree() != nullptr,
                       .hasRows = listModel_->rowCount() > 0,
                       .rowsComing = model_.largeOldRunning()});
    // Showing or hiding the spinner can change the width the filters ask for, so the fit is
    // measured again.
    arrangeHeader();
}

void LargeOldView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeHeader();
}

// Moves the one move button between the two rows. With filters 600 wide and a button of 150, the
// single row needs 758 plus two header spacings and both side paddings; at exactly that width it
// still counts as wide.
void LargeOldView::arrangeHeader()
{
    const int needed = 2 * ScreenFrame::headerPaddingX + filters_->sizeHint().width() + ScreenFrame::headerSpacing +
                       wideGap + ScreenFrame::headerSpacing + moveButton()->sizeHint().width();
    const bool wide = width() >= needed;
    // Most resizes do not cross the limit, and then the layouts are left alone.
    if (wide == wide_) return;
    wide_ = wide;
    if (wide) {
        // The button leaves one layout before it joins the other. Joining also changes its parent:
        // inside narrowRow_ it is that row's child and would be hidden along with it.
        narrowRow_->layout()->removeWidget(moveButton());
        wideRow_->addWidget(moveButton());
        narrowRow_->hide();
    } else {
        wideRow_->removeWidget(moveButton());
        narrowRow_->layout()->addWidget(moveButton());
        narrowRow_->show();
    }
}

} // namespace VeltraneOrlet
