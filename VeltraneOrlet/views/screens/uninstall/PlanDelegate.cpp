/*
 * Draws the rows of the uninstall plan and tells which part of a row lies under the pointer.
 * Sections and leftovers are single lines of text; an item has a tick, a title over a caption, a
 * size and a reveal button. Painting, hit testing and tips take their places from the same
 * tickRect and revealRect, so a control moved there moves for all of them. sizeHint must allow for
 * the same fonts and gaps that paint uses.
 */
#include "VeltraneOrlet/views/screens/uninstall/PlanDelegate.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/TextLine.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include <QPainter>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

using Kind = PlanModel::Kind;

constexpr int rowPadding = 6, sidePadding = 8, rowSpacing = 10;
constexpr int tickSize = 16;

} // namespace

PlanDelegate::PlanDelegate(Reveal reveal, QObject* parent) : RowPartsDelegate(std::move(reveal), parent) {}

// Centred in the row's height: a row 40 high at the origin has its tick at x 8, y 12, 16 on each
// side.
QRect PlanDelegate::tickRect(const QRect& row)
{
    return QRect(row.left() + sidePadding, row.top() + (row.height() - tickSize) / 2, tickSize, tickSize);
}

QRect PlanDelegate::revealRect(const QRect& row)
{
    // QRect::right() is the last pixel inside, one less than left plus width, so the 1 is added
    // back to leave exactly sidePadding free at the right.
    return QRect(row.right() - sidePadding - revealSize + 1, row.top() + (row.height() - revealSize) / 2, revealSize,
                 revealSize);
}

void PlanDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Kind kind = static_cast<Kind>(index.data(PlanModel::kindRole).toInt());
    const QRect row = option.rect;
    painter->save();
    if (kind == Kind::section) {
        drawTextLine(painter, row.adjusted(sidePadding, 0, -sidePadding, 0), index.data().toString(),
                     Fonts::caption(QFont::DemiBold), Theme::secondaryText());
        // Each early return needs its own restore to match the save above.
        painter->restore();
        return;
    }
    if (kind == Kind::leftover) {
        // Cut in the middle, so both ends of a long line stay readable.
        drawTextLine(painter, row.adjusted(sidePadding, 0, -sidePadding, 0), index.data().toString(), Fonts::callout(),
                     Theme::secondaryText(), Qt::ElideMiddle);
        painter->restore();
        return;
    }

    // The tick: an accent box with a check mark, or an outlined one; faded for a blocked item.
    const bool tickable = index.flags().testFlag(Qt::ItemIsUserCheckable);
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    Tick::paint(painter, QRectF(tickRect(row)).adjusted(1.5, 1.5, -1.5, -1.5), ticked ? Qt::Checked : Qt::Unchecked,
                tickable);
    painter->setRenderHint(QPainter::Antialiasing);

    // The magnifying glass, then the size before it.
    const QRect glass = revealRect(row);
    paintReveal(painter, glass);
    const QString size = index.data(PlanModel::sizeRole).toString();
    const QFont body = Fonts::body();
    const int sizeWidth = QFontMetrics(body).horizontalAdvance(size);
    // The right side is laid out from the edge inwards. With the glass at x 370 and a size 50
    // wide, the size covers 310 to 359.
    const int sizeRight = glass.left() - rowSpacing;
    drawTextLine(painter, QRect(sizeRight - sizeWidth, row.top(), sizeWidth, row.height()), size, body,
                 Theme::secondaryText(), Qt::ElideNone, Qt::AlignRight);

    // The title and its caption.
    const int left = tickRect(row).right() + 1 + rowSpacing;
    // The title gets what the size leaves: 360 - 50 - 10 - 34 = 266 in the same example. A very
    // narrow row would make this negative, hence the floor of 0.
    const int width = std::max(0, sizeRight - sizeWidth - rowSpacing - left);
    const QFont caption = Fonts::caption();
    const int titleHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    // Title, gap of 2 and caption are centred as one block: heights of 16 and 13 in a row of 45
    // start 7 below its top.
    const int top = row.top() + (row.height() - titleHeight - 2 - captionHeight) / 2;
    const QColor primary = option.palette.color(tickable ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    // A long title is cut in the middle, so the bundle's " (the app)" stays in sight.
    drawTextLine(painter, QRect(left, top, width, titleHeight), index.data().toString(), body, primary,
                 Qt::ElideMiddle);
    drawTextLine(painter, QRect(left, top + titleHeight + 2, width, captionHeight),
                 index.data(PlanModel::captionRole).toString(), caption, Theme::secondaryText());
    painter->restore();
}

// Heights come from the fonts, so rows grow with the text size; the width is just the one the view
// offers.
QSize PlanDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (static_cast<Kind>(index.data(PlanModel::kindRole).toInt())) {
    case Kind::section: return {option.rect.width(), QFontMetrics(Fonts::caption()).height() + 14};
    case Kind::leftover: return {option.rect.width(), QFontMetrics(Fonts::callout()).height() + 2 * rowPadding};
    case Kind::item: break;
    }
    // The same sum as the text block in paint; a change to the gap of 2 belongs in both.
    const int texts = QFontMetrics(Fonts::body()).height() + 2 + QFontMetrics(Fonts::caption()).height();
    // The reveal button sets the height when it is taller than the two lines of text.
    return {option.rect.width(), std::max(texts, revealSize) + 2 * rowPadding};
}

RowPartsDelegate::Part PlanDelegate::partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const
{
    // Only items have controls, so a point on a section or leftover is never a part.
    if (static_cast<Kind>(index.data(PlanModel::kindRole).toInt()) != Kind::item) return Part::none;
    // The target is 4 wider than the drawn tick on each side, 24 by 24 in all, which makes it
    // easier to hit. It tells only where the point lies, not whether the item can be ticked.
    if (tickRect(option.rect).adjusted(-4, -4, 4, 4).contains(at)) return Part::tick;
    if (revealRect(option.rect).contains(at)) return Part::reveal;
    return Part::none;
}

std::optional<QString> PlanDelegate::tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                           const QPoint& at) const
{
    // Asks for the same kind and rectangle as partAt, so the tip appears just where a click would
    // reveal.
    if (static_cast<Kind>(index.data(PlanModel::kindRole).toInt()) == Kind::item && revealRect(option.rect).contains(at))
        return RowView::revealHint();
    return std::nullopt;
}

} // namespace VeltraneOrlet
