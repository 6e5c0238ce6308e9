/*
 * Supplies the clean-up lists with their table model, painting, click handling and surrounding
 * widgets. ItemsModel answers roles for source rows that it reads in place through listed_, so
 * reload() has to follow a change of the source. Delegate draws cells from those roles and turns a
 * left click into setData() or a call of the reveal function. Ticks are kept by identifier, not by
 * row, so they outlast a reload, and ticksChanged carries their number to the move button. Table
 * shares its width among the columns. handOver() ends the round: it collects the ticked items,
 * passes them to AppModel and clears the ticks.
 */
#include "VeltraneOrlet/views/screens/CleanupList.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace VeltraneOrlet::CleanupList {
namespace {

constexpr int rowPadding = 4;    // above and below a row's texts
constexpr int cellPadding = 6;   // left and right of a cell's texts
constexpr int captionSpacing = 1; // between a title and its caption lines

// Copies by explicit length, so the path stays the same bytes with no text decoding; editorEvent()
// turns them back into a std::string for the reveal function.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// An index that does not answer cellRole yields 0, which is Cell::tick, so a cell of the other
// columns has to answer this role to be drawn as itself.
Cell cellOf(const QModelIndex& index)
{
    return static_cast<Cell>(index.data(cellRole).toInt());
}

// The text area of a cell.
QRect textArea(const QRect& cell)
{
    return cell.adjusted(cellPadding, rowPadding, -cellPadding, -rowPadding);
}

// The lines of `text` wrapped to `width`, at most `maxLines` (0: all); the last kept line is
// elided when more would follow.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    // Without any width there is nothing to wrap to; the whole text then counts as one line.
    if (width <= 0) return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2 this holds once one line is kept: the second takes everything from its
        // own start to the end of the text, with line breaks and runs of spaces folded, and is
        // elided if that is too wide.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, elided.
            lines.push_back(Text::elided(text.mid(line.textStart()).simplified(), font, Qt::ElideRight, width));
            break;
        }
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // The result has at least one line, so the height counted from it is never zero.
    if (lines.isEmpty()) lines.push_back(QString());
    return lines;
}

// Row heights depend on the width captions wrap to. In a tree view that width comes from the
// header, because a size hint can be asked for before the option's rectangle is that of the cell.
int columnWidth(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(option.widget))
        return tree->header()->sectionSize(index.column());
    return option.rect.width();
}

} // namespace

// Ticks.

bool Ticks::set(const std::string& id, bool ticked)
{
    // Both branches report a real change only: ticking an identifier twice answers true, then
    // false, and so does unticking it twice.
    if (ticked) return ids_.insert(id).second;
    return ids_.erase(id) > 0;
}

bool Ticks::clear()
{
    if (ids_.empty()) return false;
    ids_.clear();
    return true;
}

// The rows.

ItemsModel::ItemsModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // The tick column goes in front of the subclass's columns, so the first column a subclass
    // passes is number 1 in cell(). Its minimum stays 0, which makes Table fix its width.
    columns_.insert(columns_.begin(), Column{QString(), 24});
}

// Rebuilds the map from shown rows to source rows. If row 1 of four source rows is not listed,
// listed_ becomes 0, 2, 3 and shown row 1 reads source row 2. The reset makes views drop their old
// indexes, and ticks_ is left alone, so ticksChanged is not emitted.
void ItemsModel::reload()
{
    beginResetModel();
    listed_.clear();
    const std::size_t count = sourceCount();
    listed_.reserve(count);
    for (std::size_t row = 0; row < count; ++row)
        if (listed(row)) listed_.push_back(row);
    endResetModel();
}

bool ItemsModel::listed(std::size_t) const
{
    return true;
}

// Takes the identifier as given; whether an item may be ticked is decided in setData() through
// flags(). An unchanged tick returns early, so listeners hear only of real changes.
void ItemsModel::setTicked(const std::string& id, bool ticked)
{
    if (!ticks_.set(id, ticked)) return;
    // A tick shows in one cell; finding its row is a search, and the tick column is narrow.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    emit ticksChanged();
}

void ItemsModel::clearTicks()
{
    if (!ticks_.clear()) return;
    // With no rows shown there is no valid index to report, yet ticks of hidden or departed rows
    // may just have gone, so ticksChanged below is emitted either way.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    emit ticksChanged();
}

// Walks the source instead of listed_, so hidden rows count too, and stops as soon as as many
// items are found as there are ticks. That relies on an identifier naming one row only. An
// identifier whose row has left the source matches nothing, so the result can be shorter than
// ticks().size(). The items are copies and do not depend on the source afterwards.
std::vector<OrletCore::DeletionItem> ItemsModel::tickedItems() const
{
    std::vector<OrletCore::DeletionItem> items;
    const std::size_t count = sourceCount();
    for (std::size_t row = 0; row < count && items.size() < ticks_.size(); ++row) {
        const OrletCore::DeletionItem& item = sourceItem(row);
        if (ticks_.contains(item.id)) items.push_back(item);
    }
    return items;
}

// A valid parent has no children: the model is a flat table, and a tree view asks this for its
// rows as well.
int ItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

int ItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    // The source may have changed a moment before the reload that follows it.
    if (!index.isValid() || index.row() >= rowCount() || sourceRow(index.row()) >= sourceCount()) return {};
    const std::size_t row = sourceRow(index.row());
    // From here on the row is the source's, not the shown one; subclasses never see shown row
    // numbers.
    if (index.column() > 0) return cell(row, index.column(), role);

    const OrletCore::DeletionItem& item = sourceItem(row);
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::tick);
    case Qt::CheckStateRole:
        return ticks_.contains(item.id) ? Qt::Checked : Qt::Unchecked;
    case tickableRole:
        return item.isSelectable();
    case Qt::ToolTipRole:
        // An item that cannot be moved says why; record text is plain, never markup.
        if (item.blockedReason) return Text::forTooltip(Text::of(*item.blockedReason));
        return {};
    case Qt::AccessibleTextRole:
        return Text::of(item.title);
    case Qt::AccessibleDescriptionRole:
        if (item.blockedReason) return Text::of(*item.blockedReason);
        return {};
    default:
        return {};
    }
}

bool ItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() also checks the row against the shown rows and the source, so it has to pass before
    // sourceRow() is used below.
    if (role != Qt::CheckStateRole || index.column() != 0 || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
    const OrletCore::DeletionItem& item = sourceItem(sourceRow(index.row()));
    // Only Qt::Checked ticks; any other value, a partial check included, unticks.
    setTicked(item.id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount() || sourceRow(index.row()) >= sourceCount()) return {};
    if (index.column() > 0) return Qt::ItemIsEnabled;
    // A blocked item's tick is shown but cannot be switched; its row can still be reached to read why.
    if (!sourceItem(sourceRow(index.row())).isSelectable()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return columns_[static_cast<std::size_t>(section)].title;
}

// Answers no tooltip of its own: Delegate::helpEvent() shows the whole title when it is too wide
// for the cell.
QVariant ItemsModel::nameCell(const OrletCore::DeletionItem& item, const Captions& captions, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::name);
    case Qt::DisplayRole:
        return Text::of(item.title);
    case captionsRole:
        return QVariant::fromValue(captions);
    default:
        return {};
    }
}

// Only a text cut in the middle always has a tooltip. For the others the role is empty, and
// Delegate::helpEvent() offers the text just when it does not fit.
QVariant ItemsModel::textCell(const QString& text, Tone tone, int role, bool monospaceDigits, Qt::TextElideMode elide)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::text);
    case Qt::DisplayRole:
        return text;
    case toneRole:
        return static_cast<int>(tone);
    case monospaceDigitsRole:
        return monospaceDigits;
    case elideRole:
        return static_cast<int>(elide);
    case Qt::ToolTipRole:
        // A path cut in the middle can still be read whole.
        if (elide == Qt::ElideMiddle) return Text::forTooltip(text);
        return {};
    default:
        return {};
    }
}

// Display and reveal are kept apart: `shown` may be shortened for reading, while the click uses
// the exact bytes of `revealed`.
QVariant ItemsModel::locationCell(const QString& shown, const std::string& revealed, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::location);
    case Qt::DisplayRole:
        return shown;
    case toneRole:
        return static_cast<int>(Tone::accent);
    case elideRole:
        return static_cast<int>(Qt::ElideMiddle);
    case revealRole:
        return bytes(revealed);
    case Qt::ToolTipRole:
        return Text::forTooltip(shown + QLatin1Char('\n') + RowList::revealHint());
    case Qt::AccessibleDescriptionRole:
        return RowList::revealHint();
    default:
        return {};
    }
}

// The cell has no display text, so the accessible text is what names it to a screen reader.
QVariant ItemsModel::revealCell(const std::string& revealed, int role)
{
    switch (role) {
    case cellRole:
        return static_cast<int>(Cell::reveal);
    case revealRole:
        return bytes(revealed);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return RowList::revealHint();
    case Qt::AccessibleTextRole:
        return Text::of(Texts::showInFileManager);
    default:
        return {};
    }
}

// Painting.

Delegate::Delegate(Reveal reveal, QObject* parent) : QStyledItemDelegate(parent), reveal_(std::move(reveal)) {}

QFont Delegate::monospaceDigits(const QFont& base)
{
    // The faces the program pins draw every digit at one width already.
    return base;
}

// Centres the tick box: a cell 24 wide and 30 high at 0,0 gives a 16 by 16 box at 4,7.
// editorEvent() tests clicks against the same rectangle, so the drawing and the click area move
// together.
QRect Delegate::tickRect(const QRect& cell)
{
    return QRect(cell.left() + (cell.width() - tickSize) / 2, cell.top() + (cell.height() - tickSize) / 2, tickSize,
                 tickSize);
}

void Delegate::paintTick(QPainter* painter, const QStyleOptionViewItem&, const QRect& cell, Qt::CheckState state,
                         bool enabled)
{
    Tick::paint(painter, QRectF(tickRect(cell)).adjusted(1.5, 1.5, -1.5, -1.5), state, enabled);
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. In a cell 40 wide starting
// at 0, the box begins at 39 - 6 - 20 + 1 = 14 and ends at 33, leaving cellPadding free on the
// right.
QRect Delegate::revealRect(const QRect& cell)
{
    return QRect(cell.right() - cellPadding - revealSize + 1, cell.top() + (cell.height() - revealSize) / 2,
                 revealSize, revealSize);
}

void Delegate::paintReveal(QPainter* painter, const QStyleOptionViewItem& option, const QRect& cell, bool hovered)
{
    // The glyph is drawn 16 wide inside the 20 wide box; the whole box takes the click.
    const QRect area = revealRect(cell).adjusted(2, 2, -2, -2);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1;
    const QColor tint = Theme::toneColor(hovered ? Tone::primary : Tone::accent);
    painter->drawPixmap(area, Icons::pixmap(QStringLiteral("magnifyingglass"), area.width(), tint, ratio));
}

// Folds the text to one line just as paintLine() does; otherwise the click width of a location and
// the check for a cut text would not match what is drawn.
int Delegate::textWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(Text::oneLine(text))));
}

int Delegate::paintLine(QPainter* painter, const QStyleOptionViewItem&, const QRect& line, const QString& text,
                        Tone tone, const QFont& font, Qt::TextElideMode elide)
{
    const QFontMetricsF metrics(font);
    // Whole widths, not rounded ones, decide whether a text fits.
    const QString shown = Text::elided(Text::oneLine(text), font, elide, line.width());
    painter->save();
    painter->setFont(font);
    painter->setPen(Theme::toneColor(tone));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
    // Measures the text after eliding and caps it at the line, so a caller can place something
    // right behind it.
    return std::min(static_cast<int>(std::ceil(metrics.horizontalAdvance(shown))), line.width());
}

// Has to count lines exactly as paintCaptions() draws them, or rows come out too short or too
// tall. A caption of one line is not wrapped, since paintLine() elides it. With a line height of
// 14, a one-line caption and one that wraps to a single line give 1 + 2 * 14 = 29.
int Delegate::captionsHeight(const Captions& captions, int width)
{
    if (captions.isEmpty()) return 0;
    const QFont font = Fonts::caption();
    const int lineHeight = QFontMetrics(font).height();
    int lines = 0;
    for (const Caption& caption : captions)
        lines += caption.maxLines == 1 ? 1 : static_cast<int>(wrapped(caption.text, font, width, caption.maxLines).size());
    return captionSpacing + lines * lineHeight;
}

// Starts drawing at the very top of `area`; the caller has already left captionSpacing above it.
// The answer is therefore captionsHeight() less that spacing.
int Delegate::paintCaptions(QPainter* painter, const QStyleOptionViewItem& option, QRect area, const Captions& captions)
{
    const QFont font = Fonts::caption();
    const int lineHeight = QFontMetrics(font).height();
    int top = area.top();
    for (const Caption& caption : captions) {
        const QStringList lines = caption.maxLines == 1 ? QStringList{caption.text}
                                                        : wrapped(caption.text, font, area.width(), caption.maxLines);
        for (const QString& line : lines) {
            paintLine(painter, option, QRect(area.left(), top, area.width(), lineHeight), line, Tone::secondary, font);
            top += lineHeight;
        }
    }
    return top - area.top();
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem base(option);
    initStyleOption(&base, index);
    const QRect area = textArea(option.rect);
    // Cells built by nameCell() and revealCell(), and the tick, answer neither tone nor elide
    // mode; the zeros read for them are not used in their branches below.
    const auto tone = static_cast<Tone>(index.data(toneRole).toInt());
    const auto elide = static_cast<Qt::TextElideMode>(index.data(elideRole).toInt());
    QFont font = option.font;
    if (index.data(monospaceDigitsRole).toBool()) font = monospaceDigits(font);

    switch (cellOf(index)) {
    case Cell::tick:
        paintTick(painter, option, option.rect, static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt()),
                  index.data(tickableRole).toBool());
        return;
    case Cell::name: {
        const auto captions = index.data(captionsRole).value<Captions>();
        const int titleHeight = QFontMetrics(font).height();
        // Includes captionSpacing. In an area 50 high, a title of 16 and captions of 29 leave 5,
        // so the texts start 2 below its top. In a row too low for them they start at the top edge
        // instead of above it.
        const int captionHeight = captions.isEmpty() ? 0 : captionsHeight(captions, area.width());
        // The texts sit together in the middle of the row; a name too long is cut in its middle,
        // so that its start and its extension stay in sight.
        const int top = area.top() + std::max(0, (area.height() - titleHeight - captionHeight) / 2);
        paintLine(painter, option, QRect(area.left(), top, area.width(), titleHeight), index.data().toString(),
                  Tone::primary, font, Qt::ElideMiddle);
        if (!captions.isEmpty())
            paintCaptions(painter, option,
                          QRect(area.left(), top + titleHeight + captionSpacing, area.width(), captionHeight), captions);
        return;
    }
    case Cell::text:
    case Cell::location:
        paintLine(painter, option, area, index.data().toString(), tone, font, elide);
        return;
    case Cell::reveal:
        paintReveal(painter, option, option.rect, option.state.testFlag(QStyle::State_MouseOver));
        return;
    }
}

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int lineHeight = QFontMetrics(option.font).height();
    int height = lineHeight;
    if (cellOf(index) == Cell::name) {
        const auto captions = index.data(captionsRole).value<Captions>();
        // The same width that textArea() leaves in paint(), so captions wrap here as they will
        // when drawn.
        height += captionsHeight(captions, columnWidth(option, index) - 2 * cellPadding);
    }
    // A text 16 high with captions of 29 needs 16 + 29 + 8 = 53. A lone line of 14 would need 22
    // but gets 24, so that the reveal box fits in the row.
    return {columnWidth(option, index), std::max(height + 2 * rowPadding, revealSize + 4)};
}

bool Delegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    // Acts on release. Releases are kept from the base class, which would itself toggle a
    // checkable cell; other events still go there.
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();

    switch (cellOf(index)) {
    case Cell::tick:
        // The click area reaches 4 pixels beyond the box on each side, 24 by 24 in all, which
        // spans the tick column's full width.
        if (!tickRect(option.rect).adjusted(-4, -4, 4, 4).contains(at)) return false;
        // A click on a blocked tick counts as handled but changes nothing.
        if (!index.data(tickableRole).toBool()) return true;
        // Goes through the model, so flags() decides again whether the tick may switch, and the
        // repaint and ticksChanged follow from there.
        model->setData(index, index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                       Qt::CheckStateRole);
        return true;
    case Cell::location: {
        // The path is the button: a click beside it does nothing.
        const QRect area = textArea(option.rect);
        // A path 80 wide in an area of 200 takes clicks on its first 80 pixels; a path that is
        // elided takes them across the whole area. Only the horizontal position is tested.
        const int shown = std::min(textWidth(option.font, index.data().toString()), area.width());
        if (at.x() < area.left() || at.x() > area.left() + shown) return false;
        // Calling an empty std::function throws, so a list without a reveal function skips the
        // call.
        if (reveal_) reveal_(index.data(revealRole).toByteArray().toStdString());
        return true;
    }
    case Cell::reveal:
        if (!revealRect(option.rect).contains(at)) return false;
        if (reveal_) reveal_(index.data(revealRole).toByteArray().toStdString());
        return true;
    default:
        return false;
    }
}

bool Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::ToolTipRole).toString();
    // A text cut short can be read whole.
    const Cell cell = cellOf(index);
    // The model's own tooltip wins; this fills in only for text and name cells that are wider than
    // their room.
    if (tip.isEmpty() && (cell == Cell::text || cell == Cell::name) &&
        textWidth(option.font, index.data().toString()) > textArea(option.rect).width())
        tip = Text::forTooltip(index.data().toString());
    if (tip.isEmpty()) {
        // Takes away a tip left over from another cell.
        QToolTip::hideText();
        return true;
    }
    // The cell's rectangle makes the tip disappear once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

// The table.

void setUpListView(QTreeView& view)
{
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    // The ticks are the only choice a user makes in these lists, so no second marking of rows
    // competes with them.
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setSortingEnabled(false);
    // Rows differ in height with their captions; uniform heights would give every row the height
    // of one.
    view.setUniformRowHeights(false);
    view.setMouseTracking(true);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setFrameShape(QFrame::NoFrame);
}

Table::Table(ItemsModel& model, Delegate::Reveal reveal, QWidget* parent) : RowList(parent), columns_(model.columns())
{
    setObjectName(QStringLiteral("cleanupTable"));
    setUpListView(*this);
    // The header has no sections until the model is set, so this comes before the widths and
    // resize modes below.
    setModel(&model);
    // Passes a copy before the next line moves the function into the delegate; the other order
    // would hand over a moved-from function.
    setReveal(reveal);
    setItemDelegate(new Delegate(std::move(reveal), this));

    QHeaderView* header = this->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(24);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int section = static_cast<int>(i);
        const Column& column = columns_[i];
        // One entry for every column, so that preferred_ and columns_ share their index, although
        // only the columns that give way have theirs changed later.
        preferred_.push_back(column.width);
        header->resizeSection(section, column.width);
        // The first match decides: a stretching column is never draggable, a column with a minimum
        // can be dragged, and the rest are fixed.
        header->setSectionResizeMode(section, column.room == Column::Room::stretches ? QHeaderView::Stretch
                                              : column.minimum > 0                    ? QHeaderView::Interactive
                                                                                      : QHeaderView::Fixed);
    }
    // Connected after the loop, so the starting widths are not taken for a user's drag.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        // fitColumns() resizes sections itself, and that signal arrives here too. Without fitting_
        // a column squeezed from 300 to 180 would have 180 stored as its preferred width and would
        // not grow back, and fitColumns() would call itself again.
        if (!fitting_ && section < static_cast<int>(columns_.size())) {
            // The user dragged a column: a name keeps that width as far as the others leave room.
            const auto column = static_cast<std::size_t>(section);
            if (columns_[column].room == Column::Room::givesWay)
                preferred_[column] = std::max(width, columns_[column].minimum);
            fitColumns();
        }
        // A caption that wraps needs the row's height again when its column's width changes.
        scheduleDelayedItemsLayout();
    });
}

void Table::resizeEvent(QResizeEvent* event)
{
    // Also called when the viewport alone changes, as when the vertical scroll bar comes or goes.
    QTreeView::resizeEvent(event);
    // Comes after the base class has handled the new size, since fitColumns() measures the
    // viewport.
    fitColumns();
}

// Example: a viewport of 600 with kept columns of 24 and 100 leaves a room of 476. If one column
// gives way and one stretches, both preferring 300, 600 is wanted, and the first gets 476 * 300 /
// 600 = 238; the header gives the stretching one the rest. With room for 600 or more, the first
// has its full 300. The division rounds down, so the shares do not add up to more than the room.
void Table::fitColumns()
{
    // What the columns that keep their widths leave, and what the others would like of it.
    int room = viewport()->width();
    int wanted = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].room == Column::Room::keeps) room -= header()->sectionSize(static_cast<int>(i));
        else wanted += preferred_[i];
    }
    fitting_ = true;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int section = static_cast<int>(i);
        if (columns_[i].room == Column::Room::givesWay) {
            // Short of room, each takes its share of it (the stretching ones take theirs by themselves).
            const int width = room >= wanted ? preferred_[i] : std::max(0, room) * preferred_[i] / std::max(1, wanted);
            // The floor here is the header's common minimum, not the column's own: `minimum`
            // limits what a drag is remembered as, and a column short of room may be narrower than
            // that.
            header()->resizeSection(section, std::max(width, header()->minimumSectionSize()));
        } else if (columns_[i].minimum > 0 && header()->sectionSize(section) < columns_[i].minimum) {
            // The header knows one minimum for all its sections, so a kept column with a minimum
            // of 80 that is dragged to 50 is set back to 80 here.
            header()->resizeSection(section, columns_[i].minimum);
        }
    }
    fitting_ = false;
}

// Shared widgets.

QLabel* emptyText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Keeps characters such as angle brackets in the text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Theme::setTone(label, Tone::secondary);
    return label;
}

MoveButton::MoveButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("moveButton"));
    // Lets Return press the button while it has the focus; outside a dialog a push button would
    // otherwise answer only to Space.
    setAutoDefault(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the button its text and its disabled state before any list is connected.
    setCount(0);
}

void MoveButton::setCount(std::size_t count)
{
    setText(Text::counted(Texts::moveCountToTrash, static_cast<long long>(count)));
    setEnabled(count > 0);
}

void handOver(ItemsModel& list, AppModel& model)
{
    // The items must be collected before the ticks are cleared. Clearing emits ticksChanged, which
    // sets a connected move button back to zero and disables it.
    model.requestTrash(list.tickedItems());
    list.clearTicks();
}

MoveButton* handOverButton(ItemsModel& list, AppModel& model, QWidget* parent)
{
    auto* button = new MoveButton(parent);
    // The list may already hold ticks when the button is made, and the signal reports only later
    // changes.
    button->setCount(list.ticks().size());
    QObject::connect(&list, &ItemsModel::ticksChanged, button, [button, &list] { button->setCount(list.ticks().size()); });
    // The list is the context object, so the connection ends with it; the model is held by
    // reference and has to live as long as a click can arrive.
    QObject::connect(button, &QPushButton::clicked, &list, [&list, &model] { handOver(list, model); });
    return button;
}

Picker::Picker(const char* title, std::vector<Choice> choices, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), combo_(new QComboBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(Text::of(title), this);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(combo_);
    layout->addWidget(label);
    layout->addWidget(combo_, 1); // a picker given a width gives the rest to its choices
    for (const Choice& choice : choices_) combo_->addItem(Text::of(choice.label));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Connected after the choices are added: the first item added to an empty combo box becomes
    // the current one and would otherwise be reported as a pick. An index of -1, no choice, is not
    // reported either.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(choices_.size())) emit picked(choices_[static_cast<std::size_t>(index)].value);
    });
}

// Compares the numbers exactly, so a value that differs from a choice in the last digit matches
// none and leaves the box blank. If two choices share a value, the later one is shown.
void Picker::showValue(double value)
{
    int index = -1;
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].value == value) index = static_cast<int>(i);
    // Setting the index emits currentIndexChanged even when the program does it; blocking the
    // signal keeps a value shown from the model from coming back as the user's pick.
    const QSignalBlocker quiet(combo_);
    combo_->setCurrentIndex(index);
}

ScreenFrame frameScreen(QWidget& screen, QBoxLayout::Direction headerDirection)
{
    // Installs itself as the screen's layout, so the screen must not have one yet. The parts are
    // children of the screen, and the returned pointers are valid only as long as it lives.
    auto* outer = new QVBoxLayout(&screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(&screen);
    auto* headerLayout = new QBoxLayout(headerDirection, header);
    headerLayout->setContentsMargins(headerPaddingX, headerPaddingY, headerPaddingX, headerPaddingY);
    headerLayout->setSpacing(headerSpacing);
    auto* content = new QStackedWidget(&screen);
    outer->addWidget(header);
    outer->addWidget(new Divider(&screen));
    // The stretch factor gives the contents all the height that the header and the divider leave.
    outer->addWidget(content, 1);
    return {header, headerLayout, content};
}

} // namespace VeltraneOrlet::CleanupList
