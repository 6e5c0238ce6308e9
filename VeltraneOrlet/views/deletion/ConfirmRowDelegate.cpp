/*
 * Paints and measures one row of the confirmation list from the texts ConfirmItemsModel gives per
 * role. paint() moves a top edge down the row line by line, and sizeHint() adds up the same
 * heights without drawing. The two have to agree: a line, gap or font changed in one alone makes
 * texts run out of their row or leaves empty space. Both take the text width from textWidth().
 */
#include "VeltraneOrlet/views/deletion/ConfirmRowDelegate.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/TextLine.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"

#include <QPainter>

namespace VeltraneOrlet {

// The painting pieces the confirmation's and the report's rows share.
using namespace DeletionRows;

void ConfirmRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const int width = textWidth(option, sideMargin);
    const int left = option.rect.left() + sideMargin;
    int top = option.rect.top() + padding;

    const QFont titleFont = Fonts::body(QFont::Medium), sizeFont = Fonts::body(), caption = Fonts::caption();
    const QString estimate = index.data(ConfirmItemsModel::estimateRole).toString();
    const int titleHeight = std::max(QFontMetrics(titleFont).height(), QFontMetrics(sizeFont).height());
    const int estimateWidth = QFontMetrics(sizeFont).horizontalAdvance(estimate);
    // The title gives up the estimate's width and a gap of 12, so with 500 for the texts and an
    // estimate of 80 it is cut at 408; at least 1 stays in a very narrow row.
    drawTextLine(painter, QRect(left, top, std::max(width - estimateWidth - 12, 1), titleHeight),
                 index.data(ConfirmItemsModel::titleRole).toString(), titleFont, primaryText(option), Qt::ElideRight);
    drawTextLine(painter, QRect(left, top, width, titleHeight), estimate, sizeFont, Theme::secondaryText(),
                 Qt::ElideNone, Qt::AlignRight);
    top += titleHeight + spacing;

    const int captionHeight = QFontMetrics(caption).height();
    drawTextLine(painter, QRect(left, top, width, captionHeight), index.data(ConfirmItemsModel::pathRole).toString(),
                 caption, Theme::secondaryText(), Qt::ElideMiddle);
    top += captionHeight;

    const QString keep = index.data(ConfirmItemsModel::keepRole).toString();
    if (!keep.isEmpty()) {
        // The gap belongs to the optional line, so a row without a kept copy closes up and the
        // note follows the path directly.
        top += spacing;
        drawTextLine(painter, QRect(left, top, width, captionHeight), keep, caption, Theme::accent(), Qt::ElideMiddle);
        top += captionHeight;
    }
    const QString note = index.data(ConfirmItemsModel::noteRole).toString();
    if (!note.isEmpty()) {
        top += spacing;
        drawWrapped(painter, QRect(left, top, width, wrappedHeight(caption, note, width)), caption,
                    Theme::secondaryText(), note);
    }
    painter->restore();
}

QSize ConfirmRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = textWidth(option, sideMargin);
    const QFont caption = Fonts::caption();
    const int captionHeight = QFontMetrics(caption).height();
    // With a body line of 17 and captions of 14, title and path give 5 + 17 + 3 + 14, and the
    // closing padding makes 44; a kept copy adds 3 + 14 for 61.
    int height = padding + std::max(QFontMetrics(Fonts::body(QFont::Medium)).height(), QFontMetrics(Fonts::body()).height());
    height += spacing + captionHeight;
    if (!index.data(ConfirmItemsModel::keepRole).toString().isEmpty()) height += spacing + captionHeight;
    const QString note = index.data(ConfirmItemsModel::noteRole).toString();
    if (!note.isEmpty()) height += spacing + wrappedHeight(caption, note, width);
    return {width + 2 * sideMargin, height + padding};
}

} // namespace VeltraneOrlet
