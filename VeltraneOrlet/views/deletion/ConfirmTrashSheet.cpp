/*
 * Builds the modal sheet that asks about one trash request and passes the answer to the AppModel.
 * The constructor moves the items into a list model, sums their estimates and adds texts, list and
 * buttons from top to bottom. The sheet keeps the request's id and compares it with the AppModel's
 * pending request on either answer. Moving calls confirmTrash() and ends in accept(), while
 * cancelling ends in reject(), which withdraws the request.
 */
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmRowDelegate.hpp"
#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VeltraneOrlet {

ConfirmTrashSheet::ConfirmTrashSheet(AppModel& model, AppModel::ConfirmRequest request, QWidget* parent)
    : QDialog(parent), model_(model), requestID_(std::move(request.id))
{
    setObjectName(QStringLiteral("confirmTrashSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    // From here on the items live in rows_ and request.items must not be read again, which is why
    // the count and the total come from the model.
    rows_ = new ConfirmItemsModel(std::move(request.items), this);
    const auto count = static_cast<long long>(rows_->items().size());
    std::uint64_t total = 0;
    for (const OrletCore::DeletionItem& item : rows_->items()) total += item.estimatedBytes;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    // The dialog's size follows the layout's size hint, so it takes up the list height set further
    // down and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    addTexts(*layout, count);
    addList(*layout);
    addButtons(*layout, count, total);

    // One trash session at a time: while one runs, this request waits.
    const auto followSession = [this] { move_->setEnabled(!model_.isDeleting()); };
    connect(&model_, &AppModel::isDeletingChanged, this, followSession);
    // The signal tells of changes only, so the state at opening is read once by hand; otherwise a
    // sheet opened during a running session would offer the button.
    followSession();

    // Comes after addList(), since measuring asks the view for its model, delegate and fixed
    // width, and a wrapped note's height depends on that width.
    list_->setFixedHeight(DeletionRows::fittedListHeight(*list_, listMinimumHeight, listMaximumHeight));
    move_->setFocus();
}

void ConfirmTrashSheet::addTexts(QBoxLayout& layout, long long count)
{
    QLabel* title = plainLabel(Text::counted(count == 1 ? Texts::confirmTitleOne : Texts::confirmTitleMany, count),
                               this, {.font = Fonts::title3(QFont::DemiBold)});
    title->setObjectName(QStringLiteral("title"));
    layout.addWidget(title);

    QLabel* explanation = plainLabel(Text::of(Texts::confirmExplanation), this,
                                     {.font = Fonts::callout(), .tone = Theme::Tone::secondary, .wraps = true});
    explanation->setObjectName(QStringLiteral("explanation"));
    layout.addWidget(explanation);
}

void ConfirmTrashSheet::addList(QBoxLayout& layout)
{
    list_ = new RowView(RowView::Look::sheet, this);
    list_->setObjectName(QStringLiteral("items"));
    list_->setModel(rows_);
    list_->setItemDelegate(new ConfirmRowDelegate(list_));
    list_->setFixedWidth(sheetWidth - 2 * padding);
    layout.addWidget(list_);
}

void ConfirmTrashSheet::addButtons(QBoxLayout& layout, long long count, std::uint64_t total)
{
    auto* bottom = new QHBoxLayout;
    // The buttons' bodies end where the list ends; the room of their focus rings lies beyond.
    bottom->setContentsMargins(0, 0, -FocusMark::ringRoom, 0);
    QLabel* totalLabel =
        plainLabel(Text::of(Texts::totalPrefix) + Text::of(OrletCore::ByteFormat::string(total)), this);
    totalLabel->setObjectName(QStringLiteral("total"));
    bottom->addWidget(totalLabel);
    bottom->addStretch(1);
    auto* cancel = new QPushButton(Text::of(Texts::cancelButton), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, which would let Cancel take Return once it has
    // the focus; with this off, Return stays with the move button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ConfirmTrashSheet::reject);
    bottom->addWidget(cancel);
    move_ = new ProminentButton(Text::counted(Texts::confirmMoveCount, count), this);
    move_->setObjectName(QStringLiteral("move"));
    move_->setDefault(true);
    connect(move_, &QPushButton::clicked, this, [this] {
        // The model takes the pending request, clears it and starts the session with its items;
        // without one (a second press) it does nothing.
        model_.confirmTrash();
        const std::optional<AppModel::ConfirmRequest>& pending = model_.confirmRequest();
        // Closes only once this sheet's request is no longer the pending one; if the model kept
        // it, the sheet stays open.
        if (!pending || pending->id != requestID_) accept();
    });
    bottom->addWidget(move_);
    layout.addLayout(bottom);
}

const std::vector<OrletCore::DeletionItem>& ConfirmTrashSheet::items() const
{
    return rows_->items();
}

void ConfirmTrashSheet::reject()
{
    const std::optional<AppModel::ConfirmRequest>& pending = model_.confirmRequest();
    // Comparing the ids keeps an old sheet from withdrawing a newer request. Clearing comes before
    // the base call, so a listener to the dialog's finished signal finds the request gone.
    if (pending && pending->id == requestID_) model_.setConfirmRequest(std::nullopt);
    QDialog::reject();
}

} // namespace VeltraneOrlet
