/*
 * Builds the journal page: a header with an export menu, and under it a stack holding a centred
 * notice and the sectioned list. When the app model signals new entries, reload() hands them to
 * listModel_, whose rows the list shows, and then picks the page. Requests to put something back
 * go the other way: the delegate, the activation key and the row actions share one lambda that
 * calls the app model. The notice must be added to the stack before the list, since showBody()
 * chooses by index.
 */
#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Exporter.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalDelegate.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

using Kind = JournalModel::Kind;

} // namespace

void JournalView::addHeader(QBoxLayout& layout)
{
    auto* header = new QHBoxLayout();
    header->setContentsMargins(JournalDelegate::sideMargin, 14, JournalDelegate::sideMargin, 14);
    header->addWidget(plainLabel(Text::of(Texts::journalTitle), this, {.font = Fonts::title3(QFont::DemiBold)}));
    header->addStretch(1);
    export_ = new QPushButton(Text::of(Texts::exportMenu), this);
    export_->setObjectName(QStringLiteral("journalExport"));
    // The button is the menu's parent because setMenu() does not take ownership.
    auto* menu = new QMenu(export_);
    connect(menu->addAction(Text::of(Texts::exportMarkdown)), &QAction::triggered, this,
            [this] { model_.exportJournal(Exporter::Format::markdown); });
    connect(menu->addAction(Text::of(Texts::exportJson)), &QAction::triggered, this,
            [this] { model_.exportJournal(Exporter::Format::json); });
    export_->setMenu(menu);
    header->addWidget(export_);
    layout.addLayout(header);
}

JournalView::JournalView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("journalView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    addHeader(*layout);
    layout->addWidget(new Divider(this));

    body_ = new QStackedLayout();
    QLabel* empty =
        plainLabel(Text::of(Texts::journalEmpty), this, {.tone = Theme::Tone::secondary, .alignment = Qt::AlignCenter});
    empty->setObjectName(QStringLiteral("journalEmpty"));
    body_->addWidget(empty);

    listView_ = new RowView(RowView::Look::sections, this);
    listView_->setObjectName(QStringLiteral("journalList"));
    // Scrolling by rows, the platform's way: by pixels, every change of the rows would have the
    // view measure each of a long journal's rows again to size its scroll bar.
    listView_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    listView_->setFrameShape(QFrame::NoFrame);
    listView_->setModel(&listModel_);
    keepSectionsOpen(listView_);
    // An id alone does not say whether it names a session or a single record, so the kind travels
    // with it and decides which call is made.
    const auto putBack = [this](Kind kind, const std::string& id) {
        if (kind == Kind::session) model_.putBackSession(id);
        else model_.putBackEntry(id);
    };
    listView_->setItemDelegate(new JournalDelegate(putBack, listView_));
    // Space or Return puts back the current record, or the whole session on its header.
    const auto kindOf = [](const QModelIndex& row) { return static_cast<Kind>(row.data(JournalModel::kindRole).toInt()); };
    const auto idOf = [](const QModelIndex& row) { return row.data(JournalModel::idRole).toString().toStdString(); };
    // The row is asked whether it is restorable when the key is pressed, so a row with nothing to
    // put back ignores it.
    listView_->setActivate(
        [putBack, kindOf, idOf](const QModelIndex& row) {
            if (row.data(JournalModel::restorableRole).toBool()) putBack(kindOf(row), idOf(row));
        },
        true);
    // The action keeps copies of the kind and id, not the index: a QModelIndex is not meant to be
    // stored, and rows may have been added before the action runs.
    listView_->setRowActions([putBack, kindOf, idOf](const QModelIndex& row) {
        std::vector<RowView::Action> actions;
        if (row.data(JournalModel::restorableRole).toBool())
            actions.push_back({JournalModel::putBackText(kindOf(row)), RowView::activateKey(),
                               [putBack, kind = kindOf(row), id = idOf(row)] { putBack(kind, id); }});
        return actions;
    });
    body_->addWidget(listView_);
    layout->addLayout(body_, 1);

    // The signals only tell of later changes, so the closing reload() brings in the records
    // already there.
    connect(&model_, &AppModel::journalEntriesChanged, this, &JournalView::reload);
    connect(&model_, &AppModel::journalLoadingChanged, this, &JournalView::showBody);
    reload();
}

void JournalView::reload()
{
    // The update comes first because showBody() asks the list model whether it is empty.
    listModel_.update(model_.journalEntries());
    showBody();
}

// Page 0 is the notice, page 1 the list. No rows and no loading gives 0; no rows while loading
// gives 1; with rows it is 1 either way.
void JournalView::showBody()
{
    // While the journal is first read its records are not known yet: an empty list, not the word
    // that nothing was ever moved.
    body_->setCurrentIndex(listModel_.empty() && !model_.journalLoading() ? 0 : 1);
}

} // namespace VeltraneOrlet
