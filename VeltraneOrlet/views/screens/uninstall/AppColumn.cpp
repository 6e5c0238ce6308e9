/*
 * Lays out the application column and passes choices between its list and the screen. A user's
 * selection goes out as a path through chose, while a choice made by the screen comes in through
 * showChosen with the selection's signals blocked, so the two never echo each other. A changed
 * search text is only announced: the rows change when refilter is called with the inventory.
 */
#include "VeltraneOrlet/views/screens/uninstall/AppColumn.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

constexpr int listIcon = 20;
constexpr int sidePadding = 8;

// The list's rows 8 points in from both sides, the selection's band and the focus mark included.
class InsetRows final : public FocusMark::StyledRowDelegate {
public:
    explicit InsetRows(QObject* parent) : StyledRowDelegate({}, parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is const, so a copy is narrowed: a row 240 wide at x 0 is painted 224 wide
        // from x 8.
        QStyleOptionViewItem inset(option);
        inset.rect.adjust(sidePadding, 0, -sidePadding, 0);
        StyledRowDelegate::paint(painter, inset, index);
    }
};

} // namespace

AppColumn::AppColumn(QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(240);
    setMaximumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("appSearch"));
    search_->setPlaceholderText(Text::of(Texts::searchApps));
    search_->setAccessibleName(Text::of(Texts::searchApps));
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QVBoxLayout();
    searchBox->setContentsMargins(10, 10, 10, 10);
    searchBox->addWidget(search_);
    layout->addLayout(searchBox);
    listView_ = new QListView(this);
    listView_->setObjectName(QStringLiteral("appList"));
    // Must come before the connection to selectionModel() below, since setting a model gives the
    // view a new selection model. The view does not own the list model, which is a member of the
    // column.
    listView_->setModel(&listModel_);
    listView_->setIconSize(QSize(listIcon, listIcon));
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setUniformItemSizes(false);
    listView_->setFrameShape(QFrame::NoFrame);
    // A view does not take ownership of its delegate; the parent given here does.
    listView_->setItemDelegate(new InsetRows(listView_));
    FocusMark::track(listView_, listView_->viewport());
    listView_->setTextElideMode(Qt::ElideRight);
    layout->addWidget(listView_, 1);
    spinner_ = new Spinner(Spinner::Size::small, this);
    auto* spinnerBox = new QHBoxLayout();
    spinnerBox->setContentsMargins(8, 8, 8, 8);
    spinnerBox->addWidget(spinner_, 0, Qt::AlignCenter);
    layout->addLayout(spinnerBox);

    // Return chooses the current application, as Space and a click do.
    connect(listView_, &QListView::activated, this, [this](const QModelIndex& row) {
        // Selecting the row leads to the selectionChanged handler below, so Return needs no signal
        // of its own. A row already selected changes nothing and is not announced again.
        listView_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
    });
    connect(search_, &QLineEdit::textChanged, this, &AppColumn::searchChanged);
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = listView_->selectionModel()->selectedIndexes();
        if (chosen.isEmpty()) return; // a filtered-out choice stays chosen
        // The path travels as bytes, not as display text, so it comes back exactly as the
        // inventory gave it.
        emit chose(chosen.first().data(AppListModel::pathRole).toByteArray().toStdString());
    });
}

void AppColumn::refilter(const std::vector<OrletCore::InstalledApp>& apps, const std::optional<std::string>& chosen)
{
    listModel_.reset(apps, search_->text());
    // The model reset has dropped the view's selection, so the choice is marked again at its new
    // row, if it has one.
    showChosen(chosen);
}

void AppColumn::showChosen(const std::optional<std::string>& chosen)
{
    // Without this, marking the screen's choice would be emitted as if the user had made it.
    const QSignalBlocker quiet(listView_->selectionModel());
    const int row = chosen ? listModel_.rowOf(*chosen) : -1;
    if (row < 0) listView_->selectionModel()->clearSelection();
    else listView_->selectionModel()->select(listModel_.index(row), QItemSelectionModel::ClearAndSelect);
    // The blocked signals are also the ones that make the view repaint its selection, so the
    // repaint is asked for here.
    listView_->viewport()->update();
}

void AppColumn::showLoading(bool loading)
{
    spinner_->setVisible(loading);
}

} // namespace VeltraneOrlet
