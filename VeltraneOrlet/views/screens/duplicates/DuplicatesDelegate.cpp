/*
 * Draws the two kinds of row in the duplicates list, section titles and copies, and answers which
 * part of a row lies under the pointer. Rows are told apart by the model's sectionRole; section
 * rows go to their own painter and have no parts to press. For a copy's row, painting, hit testing
 * and tooltips all start from the same layOut call, so what is drawn and what reacts cannot drift
 * apart. Nothing is cached between calls: geometry is worked out anew from the style option and
 * the model's data.
 */
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesDelegate.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/CellDelegate.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesModel.hpp"

#include <QPainter>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

using Cells::Tone;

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
    QRect badge;
    QRect reveal;
};

// Shared by measuring and drawing: a different font in either place would leave the text off the
// pill's size.
QFont badgeFont()
{
    return Fonts::caption(QFont::Medium);
}

// The 12 and 4 pixels are split evenly by the centred text: 6 at either side, 2 above and below.
QSize badgeSize()
{
    const QFontMetrics metrics(badgeFont());
    return {CellDelegate::textWidth(badgeFont(), Text::of(Texts::suggestedKeep)) + 12, metrics.height() + 4};
}

// Works from both edges inwards: the tick is fixed on the left, the magnifying glass on the right,
// and the text gets what remains between them. The badge rectangle stays null unless the copy is
// the suggested keep.
CopyLayout layOut(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect row = option.rect;
    CopyLayout layout;
    layout.tick = QRect(row.left() + rowInset, row.top(), tickCell, row.height());
    layout.reveal = CellDelegate::revealRect(row.adjusted(0, 0, -rowInset + 6, 0));

    const QFontMetrics pathMetrics(option.font);
    const QFontMetrics captionMetrics(Fonts::caption());
    const auto captions = index.data(Cells::captionsRole).value<Cells::Captions>();
    int captionWidth = 0;
    for (const Cells::Caption& caption : captions)
        captionWidth += (captionWidth > 0 ? captionGap : 0) + CellDelegate::textWidth(Fonts::caption(), caption.text);
    const bool badge = index.data(DuplicatesModel::suggestedKeepRole).toBool();

    // QRect::right() is the last pixel inside, hence the + 1. For a row starting at 0 the tick
    // covers 10 to 33 and the text begins at 44.
    const int left = layout.tick.right() + 1 + rowSpacing;
    // The badge's room is set aside before the text is measured against it, so a long path is
    // shortened rather than pushing the badge under the magnifying glass.
    const int right = layout.reveal.left() - rowSpacing - (badge ? badgeSize().width() + rowSpacing : 0);
    // The badge follows the wider of the two lines. With a path of 200, captions of 260 and room
    // for 400, width is 260 and the badge starts 10 pixels after it; with room for 220, width is
    // 220.
    const int ideal = std::max(CellDelegate::textWidth(option.font, index.data().toString()), captionWidth);
    const int width = std::max(0, std::min(ideal, right - left));
    const int textHeight = pathMetrics.height() + lineSpacing + captionMetrics.height();
    // Centres both lines as one block. With line heights of 16 and 13 the block is 31 high, so a
    // row of 43, as sizeHint gives, leaves 6 above it.
    const int top = row.top() + (row.height() - textHeight) / 2;
    layout.path = QRect(left, top, width, pathMetrics.height());
    // Takes the whole room rather than the width above. It cannot run under the badge: captions
    // that fit are no wider than `width`, and otherwise `width` is the whole room.
    layout.caption = QRect(left, top + pathMetrics.height() + lineSpacing, std::max(0, right - left), captionMetrics.height());
    if (badge) {
        const QSize size = badgeSize();
        layout.badge = QRect(QPoint(left + width + rowSpacing, row.top() + (row.height() - size.height()) / 2), size);
    }
    return layout;
}

} // namespace

DuplicatesDelegate::DuplicatesDelegate(Reveal reveal, QObject* parent) : RowPartsDelegate(std::move(reveal), parent) {}

void DuplicatesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(DuplicatesModel::sectionRole).toBool()) return paintSection(painter, option, index);
    const CopyLayout layout = layOut(option, index);
    CellDelegate::paintTick(painter, option, layout.tick, static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt()),
                            index.data(Cells::tickableRole).toBool());
    CellDelegate::paintLine(painter, option, layout.path, index.data().toString(), Tone::primary, option.font,
                            Qt::ElideMiddle);
    // The caption line: its parts side by side, the last one cut when room runs out.
    QRect caption = layout.caption;
    for (const Cells::Caption& part : index.data(Cells::captionsRole).value<Cells::Captions>()) {
        if (caption.width() <= 0) break;
        const int drawn = CellDelegate::paintLine(painter, option, caption, part.text, Tone::secondary, Fonts::caption());
        // setLeft keeps the right edge, so the remaining width shrinks: from 100, a part of 40 and
        // the gap leave 52. At zero or less the loop stops.
        caption.setLeft(caption.left() + drawn + captionGap);
    }
    // A null rectangle is how layOut says that there is no badge.
    if (!layout.badge.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::accent();
        fill.setAlphaF(0.15f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // Half the height as radius rounds the ends into half circles.
        const qreal radius = layout.badge.height() / 2.0;
        painter->drawRoundedRect(QRectF(layout.badge), radius, radius);
        painter->setFont(badgeFont());
        painter->setPen(Theme::toneColor(Theme::Tone::primary));
        painter->drawText(layout.badge, Qt::AlignCenter | Qt::TextSingleLine, Text::of(Texts::suggestedKeep));
        painter->restore();
    }
    paintReveal(painter, layout.reveal);
}

// The width is left at 0; just the height is worked out. With a body line of 16 and a caption line
// of 13, a section takes 34 and a copy 43. The extra 6 of a section is the space paintSection
// leaves at its top.
QSize DuplicatesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int body = QFontMetrics(option.font).height();
    if (index.data(DuplicatesModel::sectionRole).toBool()) return {0, body + 2 * verticalPadding + 6};
    return {0, body + lineSpacing + QFontMetrics(Fonts::caption()).height() + 2 * verticalPadding};
}

RowPartsDelegate::Part DuplicatesDelegate::partAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                             const QPoint& at) const
{
    if (index.data(DuplicatesModel::sectionRole).toBool()) return Part::none;
    const CopyLayout layout = layOut(option, index);
    // The target is the tick's own rectangle grown by 4 pixels on all sides, not the full-height
    // cell, so a press elsewhere in the cell gives Part::none.
    if (CellDelegate::tickRect(layout.tick).adjusted(-4, -4, 4, 4).contains(at)) return Part::tick;
    if (layout.reveal.contains(at)) return Part::reveal;
    return Part::none;
}

std::optional<QString> DuplicatesDelegate::tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                                 const QPoint& at) const
{
    if (index.data(DuplicatesModel::sectionRole).toBool()) return QString();
    const CopyLayout layout = layOut(option, index);
    // Unlike partAt, the whole tick cell answers here, so the reason a copy stays also shows
    // beside the tick.
    if (layout.tick.contains(at)) return index.data(Qt::ToolTipRole).toString();
    if (layout.reveal.contains(at)) return RowView::revealHint();
    // The path may be elided in the middle when painted; the tooltip gives it in full.
    if (layout.path.contains(at)) return Text::forTooltip(index.data().toString());
    return QString();
}

void DuplicatesDelegate::paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect area = option.rect.adjusted(rowInset, 6, -rowInset, 0);
    painter->save();
    painter->setPen(Theme::hairline());
    // The line separates a group from the one above, so the first row goes without.
    if (index.row() > 0) painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    painter->restore();
    const QString trailing = index.data(DuplicatesModel::trailingRole).toString();
    // Capped at half the width so the title keeps room. In an area of 300, a trailing text of 80
    // leaves the title 210 and starts at 220; one of 200 is cut to 150.
    const int trailingWidth = std::min(CellDelegate::textWidth(option.font, trailing), area.width() / 2);
    const QRect lead(area.left(), area.top(), area.width() - trailingWidth - rowSpacing, area.height());
    CellDelegate::paintLine(painter, option, lead, index.data().toString(), Tone::primary, option.font);
    const QRect tail(area.right() - trailingWidth + 1, area.top(), trailingWidth, area.height());
    CellDelegate::paintLine(painter, option, tail, trailing, Tone::secondary, option.font);
}

} // namespace VeltraneOrlet
