/*
 * Builds the duplicates screen: a header with the size limit, search controls, progress and move
 * button above three stacked pages, which are the invitation to scan, the empty text and the list
 * of groups. The view keeps no search state of its own. Signals of the app model lead to
 * showSearch() for the header and showContent() for the page, and both read the model afresh. The
 * delegate paints the rows of DuplicatesList, and painting, clicks and tooltips share the geometry
 * from layOut(), so a change there moves all three together. Ticks live in the list, and confirm()
 * turns them into a trash request.
 */
#include "VeltraneOrlet/views/screens/DuplicatesView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/CellDelegate.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/Picker.hpp"
#include "VeltraneOrlet/views/lists/ScreenFrame.hpp"
#include "VeltraneOrlet/views/lists/Table.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"
#include "VeltraneOrlet/views/screens/DuplicatesList.hpp"
#include "VeltraneOrlet/views/lists/RowList.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

using CleanupList::CellDelegate;
using CleanupList::Picker;
using CleanupList::Tone;

// The limits are decimal megabytes. The picker hands its choice back as a double, which holds
// whole numbers of this size exactly, so the cast to an integer in the constructor loses nothing.
const std::vector<Picker::Choice> sizeChoices{
    {"1 MB", 1'000'000},
    {"10 MB", 10'000'000},
    {"100 MB", 100'000'000},
};

constexpr int rowInset = 10;       // left of the tick, right of the magnifying glass
constexpr int tickCell = 24;
constexpr int rowSpacing = 10;     // between the row's parts
constexpr int lineSpacing = 2;     // between a copy's path and its caption line
constexpr int captionGap = 8;      // between the parts of the caption line
constexpr int verticalPadding = 6;

// Where the parts of a copy's row go.
struct CopyLayout {
    QRect tick;
    QRect path;
    QRect caption;
    // Stays a null rectangle when the copy is not the suggested keep; paint() tests that to decide
    // whether to draw the badge.
    QRect badge;
    QRect reveal;
};

QFont badgeFont()
{
    return Fonts::caption(QFont::Medium);
}

// Sized from the text in badgeFont(), plus 6 pixels at each side and 2 above and below. paint()
// has to draw with the same font, or the text no longer fits the pill.
QSize badgeSize()
{
    const QFontMetrics metrics(badgeFont());
    return {CellDelegate::textWidth(badgeFont(), Text::of(Texts::suggestedKeep)) + 12, metrics.height() + 4};
}

// Computes the row's geometry from the option and the index alone, with no state kept, so painting
// and hit tests agree as long as they get the same option. The tick is fixed at the left and the
// magnifying glass at the right; the texts share what lies between, and the badge follows directly
// after the longer of them.
CopyLayout layOut(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect row = option.rect;
    CopyLayout layout;
    layout.tick = QRect(row.left() + rowInset, row.top(), tickCell, row.height());
    layout.reveal = CellDelegate::revealRect(row.adjusted(0, 0, -rowInset + 6, 0));

    const QFontMetrics pathMetrics(option.font);
    const QFontMetrics captionMetrics(Fonts::caption());
    const auto captions = index.data(CleanupList::captionsRole).value<CleanupList::Captions>();
    // The width of the caption line is the sum of its parts with a gap between neighbours: parts
    // of 40 and 30 pixels give 40 + 8 + 30 = 78.
    int captionWidth = 0;
    for (const CleanupList::Caption& caption : captions)
        captionWidth += (captionWidth > 0 ? captionGap : 0) + CellDelegate::textWidth(Fonts::caption(), caption.text);
    const bool badge = index.data(DuplicatesList::suggestedKeepRole).toBool();

    // QRect::right() is the last pixel inside, hence the + 1. In a row starting at 0 the tick
    // covers 10 to 33, so the texts start at 33 + 1 + 10 = 44.
    const int left = layout.tick.right() + 1 + rowSpacing;
    // Room for the badge is taken off before the path's width is settled. A long path is therefore
    // cut short instead of pushing the badge into the magnifying glass: at full width the badge
    // ends rowSpacing before it.
    const int right = layout.reveal.left() - rowSpacing - (badge ? badgeSize().width() + rowSpacing : 0);
    // The wider of the two lines counts, so that the badge stands clear of the caption as well as
    // of the path. The path's rectangle may thus be wider than its text. In a very narrow row,
    // right can fall below left, and the width is then held at 0.
    const int ideal = std::max(CellDelegate::textWidth(option.font, index.data().toString()), captionWidth);
    const int width = std::max(0, std::min(ideal, right - left));
    const int textHeight = pathMetrics.height() + lineSpacing + captionMetrics.height();
    const int top = row.top() + (row.height() - textHeight) / 2;
    layout.path = QRect(left, top, width, pathMetrics.height());
    layout.caption = QRect(left, top + pathMetrics.height() + lineSpacing, std::max(0, right - left), captionMetrics.height());
    if (badge) {
        const QSize size = badgeSize();
        layout.badge = QRect(QPoint(left + width + rowSpacing, row.top() + (row.height() - size.height()) / 2), size);
    }
    return layout;
}

// Paints a group's section row and a copy's row.
class DuplicatesDelegate final : public QStyledItemDelegate {
public:
    DuplicatesDelegate(CellDelegate::Reveal reveal, QObject* parent) : QStyledItemDelegate(parent), reveal_(std::move(reveal)) {}

    // Section rows take their own route first, since the layout and roles used below belong to
    // copies.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(DuplicatesList::sectionRole).toBool()) return paintSection(painter, option, index);
        const CopyLayout layout = layOut(option, index);
        CellDelegate::paintTick(painter, option, layout.tick,
                            static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt()),
                            index.data(CleanupList::tickableRole).toBool());
        CellDelegate::paintLine(painter, option, layout.path, index.data().toString(), Tone::primary, option.font,
                            Qt::ElideMiddle);
        // The caption line: its parts side by side, the last one cut when room runs out.
        QRect caption = layout.caption;
        for (const CleanupList::Caption& part : index.data(CleanupList::captionsRole).value<CleanupList::Captions>()) {
            if (caption.width() <= 0) break;
            const int drawn = CellDelegate::paintLine(painter, option, caption, part.text, Tone::secondary, Fonts::caption());
            // Moving the left edge keeps the right one, so the rectangle shrinks to the room that
            // is left. Once a part and its gap have used it up, the width is no longer positive
            // and the loop stops before the remaining parts.
            caption.setLeft(caption.left() + drawn + captionGap);
        }
        if (!layout.badge.isNull()) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QColor fill = Theme::accent();
            fill.setAlphaF(0.15f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // Half the height as radius makes the ends full half circles.
            const qreal radius = layout.badge.height() / 2.0;
            painter->drawRoundedRect(QRectF(layout.badge), radius, radius);
            painter->setFont(badgeFont());
            painter->setPen(Theme::toneColor(Theme::Tone::primary));
            painter->drawText(layout.badge, Qt::AlignCenter | Qt::TextSingleLine, Text::of(Texts::suggestedKeep));
            painter->restore();
        }
        CellDelegate::paintReveal(painter, option, layout.reveal.adjusted(-6, 0, 6, 0), false);
    }

    // The heights must match what is painted: two text lines for a copy, one for a section plus
    // the 6 pixels that paintSection() leaves free at the top. The width is given as 0 because the
    // view stretches its last column over the available room.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int body = QFontMetrics(option.font).height();
        if (index.data(DuplicatesList::sectionRole).toBool()) return {0, body + 2 * verticalPadding + 6};
        return {0, body + lineSpacing + QFontMetrics(Fonts::caption()).height() + 2 * verticalPadding};
    }

protected:
    // Acts on the release of the left button over a copy. Returning true marks the event as
    // handled; false leaves it to the view, as for section rows and for clicks on the texts.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || index.data(DuplicatesList::sectionRole).toBool()) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint at = mouse->position().toPoint();
        const CopyLayout layout = layOut(option, index);
        // The target is 4 pixels larger than the tick on each side. A copy that may not be ticked
        // or unticked still consumes the click, so a click on a locked tick changes nothing and
        // goes no further.
        if (CellDelegate::tickRect(layout.tick).adjusted(-4, -4, 4, 4).contains(at)) {
            if (index.data(CleanupList::tickableRole).toBool())
                model->setData(index, index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                               Qt::CheckStateRole);
            return true;
        }
        if (layout.reveal.contains(at)) {
            // The path travels as raw bytes, not as a QString, so a file name that is not valid
            // UTF-8 reaches the callback unchanged.
            if (reveal_) reveal_(index.data(CleanupList::revealRole).toByteArray().toStdString());
            return true;
        }
        return false;
    }

    // Picks the tip by the part under the pointer: the model's explanation over the tick, the hint
    // over the magnifying glass, the whole path over the path, which may be elided in the row.
    // Elsewhere, and on section rows, a tip still showing from another part is hidden. The answer
    // is always true, so the view does not look for a tip of its own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || index.data(DuplicatesList::sectionRole).toBool()) {
            QToolTip::hideText();
            return true;
        }
        const CopyLayout layout = layOut(option, index);
        QString tip;
        if (layout.tick.contains(event->pos()))
            tip = index.data(Qt::ToolTipRole).toString();
        else if (layout.reveal.contains(event->pos()))
            tip = RowList::revealHint();
        else if (layout.path.contains(event->pos()))
            tip = Text::forTooltip(index.data().toString());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        // The rectangle given to showText() above limits the tip to this row: it goes away once
        // the pointer leaves.
        return true;
    }

private:
    // Draws the group's title at the left and its trailing text at the right, with a hairline
    // above to part it from the group before. The first row has nothing above it and gets no line.
    void paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const QRect area = option.rect.adjusted(rowInset, 6, -rowInset, 0);
        painter->save();
        painter->setPen(Theme::hairline());
        if (index.row() > 0) painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->restore();
        const QString trailing = index.data(DuplicatesList::trailingRole).toString();
        // The trailing text gets at most half the row, so the title keeps some room. In an area
        // 400 wide, a trailing text of 300 is cut to 200; the title gets 400 - 200 - 10 = 190, and
        // the tail starts at 200.
        const int trailingWidth = std::min(CellDelegate::textWidth(option.font, trailing), area.width() / 2);
        const QRect lead(area.left(), area.top(), area.width() - trailingWidth - rowSpacing, area.height());
        CellDelegate::paintLine(painter, option, lead, index.data().toString(), Tone::primary, option.font);
        const QRect tail(area.right() - trailingWidth + 1, area.top(), trailingWidth, area.height());
        CellDelegate::paintLine(painter, option, tail, trailing, Tone::secondary, option.font);
    }

    CellDelegate::Reveal reveal_;
};

} // namespace

// Creates the widgets, then connects them to the model, and at the end fills in the first state by
// hand, because the signals report later changes only. The order matters in places: the move
// button must exist before the list is told to press it on Return.
DuplicatesView::DuplicatesView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), list_(new DuplicatesList(model, this))
{
    setObjectName(QStringLiteral("duplicatesView"));
    const CleanupList::ScreenFrame frame = CleanupList::frameScreen(*this, QBoxLayout::LeftToRight);
    QWidget* header = frame.header;
    QBoxLayout* row = frame.headerLayout;

    sizePicker_ = new Picker(Texts::atLeast, sizeChoices, header);
    sizePicker_->setObjectName(QStringLiteral("atLeastPicker"));
    sizePicker_->setFixedWidth(170);
    connect(sizePicker_, &Picker::picked, this,
            [this](double bytes) { model_.setDuplicateMinimumBytes(static_cast<std::uint64_t>(bytes)); });
    row->addWidget(sizePicker_);

    searchButton_ = new QPushButton(header);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    // Ticks are kept by path, so without clearing, a tick from the last results could reappear on
    // a copy in the new ones that the user has not looked at.
    connect(searchButton_, &QPushButton::clicked, this, [this] {
        model_.findDuplicates();
        list_->clearTicks();
    });
    row->addWidget(searchButton_);
    spinner_ = new Spinner(Spinner::Size::small, header);
    spinner_->setObjectName(QStringLiteral("duplicatesSpinner"));
    row->addWidget(spinner_);
    progressBar_ = new QProgressBar(header);
    progressBar_->setObjectName(QStringLiteral("duplicatesProgress"));
    progressBar_->setFixedWidth(160);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 1000); // per mille: byte counts overflow an int
    row->addWidget(progressBar_);
    groupsFound_ = new QLabel(header);
    groupsFound_->setObjectName(QStringLiteral("groupsFound"));
    groupsFound_->setFont(Fonts::caption());
    Theme::setTone(groupsFound_, Theme::Tone::secondary);
    row->addWidget(groupsFound_);
    cancelButton_ = new QPushButton(Text::of(Texts::cancel), header);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_.cancelDuplicates(); });
    row->addWidget(cancelButton_);
    row->addStretch(1);

    moveButton_ = new CleanupList::MoveButton(header);
    // The button's count follows the list's signal, so code that changes ticks need not update the
    // button itself.
    connect(list_, &DuplicatesList::ticksChanged, this, [this] { moveButton_->setCount(list_->ticks().size()); });
    connect(moveButton_, &QPushButton::clicked, this, &DuplicatesView::confirm);
    row->addWidget(moveButton_);
    content_ = frame.content;
    scanFirst_ = new ScanFirst(model_, content_);

    emptyTexts_ = new QWidget(content_);
    auto* texts = new QVBoxLayout(emptyTexts_);
    texts->setSpacing(8);
    texts->addStretch(1);
    emptyTitle_ = new QLabel(emptyTexts_);
    emptyTitle_->setObjectName(QStringLiteral("duplicatesEmptyTitle"));
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    Theme::setTone(emptyTitle_, Theme::Tone::secondary);
    texts->addWidget(emptyTitle_);
    auto* leftOut = new QLabel(Text::of(Texts::duplicatesLeftOut), emptyTexts_);
    leftOut->setTextFormat(Qt::PlainText);
    leftOut->setAlignment(Qt::AlignCenter);
    leftOut->setFont(Fonts::caption());
    Theme::setTone(leftOut, Theme::Tone::tertiary);
    texts->addWidget(leftOut);
    texts->addStretch(1);

    groups_ = new RowList(content_);
    groups_->setObjectName(QStringLiteral("duplicateGroups"));
    CleanupList::setUpListView(*groups_);
    groups_->setHeaderHidden(true);
    groups_->setModel(list_);
    groups_->setItemDelegate(new DuplicatesDelegate([this](const std::string& path) { model_.reveal(path); }, groups_));
    groups_->setReveal([this](const std::string& path) { model_.reveal(path); });
    groups_->pressOnReturn(moveButton_);
    groups_->header()->setStretchLastSection(true);

    content_->addWidget(scanFirst_);
    content_->addWidget(emptyTexts_);
    content_->addWidget(groups_);

    connect(&model_, &AppModel::duplicateMinimumBytesChanged, this,
            [this] { sizePicker_->showValue(static_cast<double>(model_.duplicateMinimumBytes())); });
    // The loop works because these four signals share one signature; a signal with other arguments
    // needs a connect of its own.
    for (auto changed : {&AppModel::duplicatesRunningChanged, &AppModel::duplicatesSearchedChanged,
                         &AppModel::duplicateProgressChanged, &AppModel::treeChanged})
        connect(&model_, changed, this, &DuplicatesView::showSearch);
    connect(&model_, &AppModel::treeChanged, this, &DuplicatesView::showContent);
    connect(&model_, &AppModel::duplicatesSearchedChanged, this, &DuplicatesView::showContent);
    connect(&model_, &AppModel::duplicatesRunningChanged, this, &DuplicatesView::showContent);
    // The groups can become empty or stop being empty when the list is rebuilt, which may call for
    // another page.
    connect(list_, &QAbstractItemModel::modelReset, this, &DuplicatesView::showContent);

    sizePicker_->showValue(static_cast<double>(model_.duplicateMinimumBytes()));
    moveButton_->setCount(0);
    showSearch();
    showContent();
}

// Collects the deletion items before clearing, since tickedItems() reads the ticks. After the
// clearing they are gone, whatever becomes of the request.
void DuplicatesView::confirm()
{
    model_.requestTrash(list_->tickedItems());
    list_->clearTicks();
}

// Search and cancel buttons take turns in the header. While a search runs, the spinner stands in
// until the number of bytes to compare is known, and then the bar and the group count replace it.
// Without a scanned tree the search button is disabled.
void DuplicatesView::showSearch()
{
    const bool running = model_.duplicatesRunning();
    searchButton_->setVisible(!running);
    searchButton_->setText(Text::of(model_.duplicatesSearched() ? Texts::searchAgain : Texts::findDuplicates));
    searchButton_->setEnabled(model_.tree() != nullptr);
    cancelButton_->setVisible(running);

    const auto& progress = model_.duplicateProgress();
    // Requiring a total above 0 also keeps the division below from dividing by zero.
    const bool measured = progress && progress->bytesToCompare > 0;
    spinner_->setVisible(running && !measured);
    progressBar_->setVisible(running && measured);
    groupsFound_->setVisible(running && measured);
    if (measured) {
        const double share = static_cast<double>(progress->bytesCompared) / static_cast<double>(progress->bytesToCompare);
        // With 250 MB compared out of 1 GB the share is 0.25 and the bar stands at 250 of 1000.
        // The clamp keeps the value in the bar's range should the compared bytes exceed the total.
        progressBar_->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000));
        groupsFound_->setText(Text::counted(Texts::groupsFound, progress->groupsFound));
    }
}

// The missing tree is tested first, so the invitation to scan wins over any groups or running
// search. The empty page is left for a finished state without groups, and its title tells a search
// that found nothing from one not yet made.
void DuplicatesView::showContent()
{
    emptyTitle_->setText(Text::of(model_.duplicatesSearched() ? Texts::noDuplicatesFound : Texts::duplicatesIntro));
    if (!model_.tree())
        content_->setCurrentWidget(scanFirst_);
    else if (!model_.duplicateGroups().empty() || model_.duplicatesRunning())
        content_->setCurrentWidget(groups_); // a running search shows its groups as they are, none yet
    else
        content_->setCurrentWidget(emptyTexts_);
}

} // namespace VeltraneOrlet
