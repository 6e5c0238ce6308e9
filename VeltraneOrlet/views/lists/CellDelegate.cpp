/*
 * Paints, measures and hit-tests one cell at a time, choosing by the kind of cell the model
 * answers. Painting and measuring share the same padding and the same wrapping, so a row is as
 * high as the lines drawn in it need. Hit-testing works from the same rectangles and text widths
 * as the painting, which makes clicks follow what is seen. The static pieces keep no state, so
 * other lists can call them with their own rectangles. A change to a size here has to hold for all
 * three uses.
 */
#include "VeltraneOrlet/views/lists/CellDelegate.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"

#include <QHeaderView>
#include <QPainter>
#include <QTextLayout>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace VeltraneOrlet {

using namespace Cells;
namespace {

constexpr int rowPadding = 4;    // above and below a row's texts
constexpr int cellPadding = 6;   // left and right of a cell's texts
constexpr int captionSpacing = 1; // between a title and its caption lines

Cell cellOf(const QModelIndex& index)
{
    // An index that answers no `cellRole` gives 0, which reads as `Cell::tick`.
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
    // A column of 12 pixels less 6 of padding on each side leaves nothing to wrap in; the text
    // then counts as one line.
    if (width <= 0) return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what lays the line out: its start and length, and where the next
        // line begins, are known only after it.
        line.setLineWidth(width);
        // With `maxLines` 2, the first line is kept as it wraps; at the second, `lines.size()` is
        // 1, so all the text from there on is joined into one line and elided. With 0 this branch
        // is never taken.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, elided.
            lines.push_back(Text::elided(text.mid(line.textStart()).simplified(), font, Qt::ElideRight, width));
            break;
        }
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Even an empty text gives one line, so it takes the same height as a caption that is not
    // wrapped.
    if (lines.isEmpty()) lines.push_back(QString());
    return lines;
}

int columnWidth(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // When a view asks for a size, the option's rectangle need not have the cell's width yet, so
    // the tree's header is asked instead.
    if (const auto* tree = qobject_cast<const QTreeView*>(option.widget))
        return tree->header()->sectionSize(index.column());
    return option.rect.width();
}

} // namespace

CellDelegate::CellDelegate(Reveal reveal, QObject* parent) : RowPartsDelegate(std::move(reveal), parent) {}

QFont CellDelegate::monospaceDigits(const QFont& base)
{
    // The faces the program pins draw every digit at one width already.
    return base;
}

QRect CellDelegate::tickRect(const QRect& cell)
{
    // Centred both ways: in a cell 24 wide and 28 high the tick starts 4 from the left and 6 from
    // the top.
    return QRect(cell.left() + (cell.width() - tickSize) / 2, cell.top() + (cell.height() - tickSize) / 2, tickSize,
                 tickSize);
}

void CellDelegate::paintTick(QPainter* painter, const QStyleOptionViewItem&, const QRect& cell, Qt::CheckState state,
                         bool enabled)
{
    // The inset leaves a box of 13 by 13 inside the 16 by 16 rectangle.
    Tick::paint(painter, QRectF(tickRect(cell)).adjusted(1.5, 1.5, -1.5, -1.5), state, enabled);
}

QRect CellDelegate::revealRect(const QRect& cell)
{
    // `QRect::right()` is the last pixel inside the rectangle, hence the 1 added back: in a cell
    // from 0 to 99 the part ends at pixel 93, leaving 6 free.
    return QRect(cell.right() - cellPadding - revealSize + 1, cell.top() + (cell.height() - revealSize) / 2,
                 revealSize, revealSize);
}

int CellDelegate::textWidth(const QFont& font, const QString& text)
{
    // Rounded up, so 41.2 counts as 42 and a text given this width is not cut for a fraction of a
    // pixel.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(Text::oneLine(text))));
}

int CellDelegate::paintLine(QPainter* painter, const QStyleOptionViewItem&, const QRect& line, const QString& text,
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
    // Capped at the line, so that something placed after the text stays inside it even when the
    // line is too narrow for the ellipsis.
    return std::min(static_cast<int>(std::ceil(metrics.horizontalAdvance(shown))), line.width());
}

int CellDelegate::captionsHeight(const Captions& captions, int width)
{
    if (captions.isEmpty()) return 0;
    const QFont font = Fonts::caption();
    const int lineHeight = QFontMetrics(font).height();
    int lines = 0;
    for (const Caption& caption : captions)
        lines += caption.maxLines == 1 ? 1 : static_cast<int>(wrapped(caption.text, font, width, caption.maxLines).size());
    // One caption of a single line and one wrapped to three, at a line height of 14, make 1 + 4 *
    // 14 = 57.
    return captionSpacing + lines * lineHeight;
}

int CellDelegate::paintCaptions(QPainter* painter, const QStyleOptionViewItem& option, QRect area, const Captions& captions)
{
    const QFont font = Fonts::caption();
    const int lineHeight = QFontMetrics(font).height();
    int top = area.top();
    for (const Caption& caption : captions) {
        // The same choice as in `captionsHeight`; if the two differed, the lines would no longer
        // match the height set aside for them.
        const QStringList lines = caption.maxLines == 1 ? QStringList{caption.text}
                                                        : wrapped(caption.text, font, area.width(), caption.maxLines);
        for (const QString& line : lines) {
            paintLine(painter, option, QRect(area.left(), top, area.width(), lineHeight), line, Tone::secondary, font);
            top += lineHeight;
        }
    }
    return top - area.top();
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem base(option);
    initStyleOption(&base, index);
    const QRect area = textArea(option.rect);
    const auto tone = static_cast<Tone>(index.data(toneRole).toInt());
    // An unanswered `elideRole` reads as 0, which is `Qt::ElideLeft`, so a model should answer it
    // for its text and location cells. Name cells ignore this value and the tone.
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
        // The gap under the title is already counted in. In an area 60 high, a title of 16 and
        // captions of 29 leave 15, so the title starts 7 down; texts higher than the area start at
        // its top.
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
    }
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int lineHeight = QFontMetrics(option.font).height();
    int height = lineHeight;
    if (cellOf(index) == Cell::name) {
        const auto captions = index.data(captionsRole).value<Captions>();
        // The width less both paddings is the width `paint` wraps to. The height thus depends on
        // the column's width and has to be asked for again when that changes.
        height += captionsHeight(captions, columnWidth(option, index) - 2 * cellPadding);
    }
    // A row never gets lower than a reveal part with 4 pixels to spare, however small the font.
    return {columnWidth(option, index), std::max(height + 2 * rowPadding, revealSize + 4)};
}

bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // The style's own tick box takes the presses on it.
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Only releases come here. Other events take Qt's default handling, where the space key can
    // switch a checkable cell.
    return RowPartsDelegate::editorEvent(event, model, option, index);
}

RowPartsDelegate::Part CellDelegate::partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const
{
    switch (cellOf(index)) {
    case Cell::tick:
        // The target is 4 pixels larger than the tick on each side, 24 by 24, so a near miss still
        // counts.
        return tickRect(option.rect).adjusted(-4, -4, 4, 4).contains(at) ? Part::tick : Part::none;
    case Cell::location: {
        // The path is the button: a click beside it does nothing.
        const QRect area = textArea(option.rect);
        // A path 80 wide in an area starting at 6 takes clicks from 6 to 86; an elided one takes
        // them over the whole area. Only the horizontal position is tested, so the full height of
        // the cell counts.
        const int shown = std::min(textWidth(option.font, index.data().toString()), area.width());
        return at.x() < area.left() || at.x() > area.left() + shown ? Part::none : Part::reveal;
    }
    default:
        return Part::none;
    }
}

std::optional<QString> CellDelegate::tipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint&) const
{
    const QString tip = index.data(Qt::ToolTipRole).toString();
    // A text cut short can be read whole.
    const Cell cell = cellOf(index);
    // The model's own tip wins. Without one, a text of 120 in a column of 100, which has 88 for
    // its text, is offered whole.
    if (tip.isEmpty() && (cell == Cell::text || cell == Cell::name) &&
        textWidth(option.font, index.data().toString()) > textArea(option.rect).width())
        return Text::forTooltip(index.data().toString());
    return tip;
}

} // namespace VeltraneOrlet
