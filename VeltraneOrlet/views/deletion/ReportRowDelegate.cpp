/*
 * Paints and measures the three kinds of report rows. Both methods choose the kind from the
 * model's answers: isSectionRole marks a heading, and a valid sizeRole marks a moved entry as
 * against a skipped one. A reason may wrap over several lines, so sizeHint() gets its height
 * through the cache in reasonHeight(), while paint() measures the row it draws directly. The
 * heights counted in sizeHint() have to match those paint() uses.
 */
#include "VeltraneOrlet/views/deletion/ReportRowDelegate.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/TextLine.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"

#include <QPainter>

namespace VeltraneOrlet {

// The painting pieces the confirmation's and the report's rows share.
using namespace DeletionRows;

void ReportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const int width = textWidth(option, sideMargin);
    const int left = option.rect.left() + sideMargin;
    const QString title = index.data(ReportEntriesModel::titleRole).toString();

    if (index.data(ReportEntriesModel::isSectionRole).toBool()) {
        drawTextLine(painter, option.rect.adjusted(sideMargin, 0, -sideMargin, 0), title,
                     Fonts::callout(QFont::DemiBold), Theme::secondaryText(), Qt::ElideRight);
        // The early return needs its own restore() to balance the save() above.
        painter->restore();
        return;
    }

    const QFont body = Fonts::body(), caption = Fonts::caption();
    const int bodyHeight = QFontMetrics(body).height();
    const QString detail = index.data(ReportEntriesModel::detailRole).toString();
    const QVariant size = index.data(ReportEntriesModel::sizeRole);
    // Tests that a size was given, not its amount, so a moved entry of 0 bytes still takes this
    // branch.
    if (size.isValid()) {
        // Moved: the title and its note, centred against the size at the right.
        const QString sizeText = size.toString();
        const int sizeWidth = QFontMetrics(body).horizontalAdvance(sizeText);
        const int stackWidth = std::max(width - sizeWidth - 12, 1);
        const int stackHeight = bodyHeight + (detail.isEmpty() ? 0 : spacing + QFontMetrics(caption).height());
        // With lines of 17 and 14 the stack is 33 in a row of 39, so it starts 3 below the row's
        // top, which equals the padding; without a note it is 17 in 23, again 3.
        int top = option.rect.top() + (option.rect.height() - stackHeight) / 2;
        drawTextLine(painter, QRect(left, top, stackWidth, bodyHeight), title, body, primaryText(option),
                     Qt::ElideRight);
        if (!detail.isEmpty())
            drawTextLine(painter, QRect(left, top + bodyHeight + spacing, stackWidth, QFontMetrics(caption).height()),
                         detail, caption, Theme::secondaryText(), Qt::ElideRight);
        drawTextLine(painter, QRect(left, option.rect.top(), width, option.rect.height()), sizeText, body,
                     primaryText(option), Qt::ElideNone, Qt::AlignRight);
    } else {
        // Skipped: the title and the reason, wrapped.
        const int top = option.rect.top() + padding;
        drawTextLine(painter, QRect(left, top, width, bodyHeight), title, body, primaryText(option), Qt::ElideRight);
        drawWrapped(painter, QRect(left, top + bodyHeight + spacing, width, wrappedHeight(caption, detail, width)),
                    caption, Theme::secondaryText(), detail);
    }
    painter->restore();
}

QSize ReportRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = textWidth(option, sideMargin);
    if (index.data(ReportEntriesModel::isSectionRole).toBool())
        return {width + 2 * sideMargin, QFontMetrics(Fonts::callout(QFont::DemiBold)).height() + 10};
    const QFont caption = Fonts::caption();
    int height = 2 * padding + QFontMetrics(Fonts::body()).height();
    const QString detail = index.data(ReportEntriesModel::detailRole).toString();
    if (index.data(ReportEntriesModel::sizeRole).isValid()) {
        // A moved entry's note is cut to one line when painted, so a single caption line is enough
        // whatever its length; a reason wraps and needs its measured height.
        if (!detail.isEmpty()) height += spacing + QFontMetrics(caption).height();
    } else {
        height += spacing + reasonHeight(caption, detail, width);
    }
    return {width + 2 * sideMargin, height};
}

int ReportRowDelegate::reasonHeight(const QFont& font, const QString& reason, int width) const
{
    // A long session skips many items for one reason: each reason is laid out once per width.
    if (width != reasonWidth_ || font != reasonFont_) {
        // The keys hold the reason alone, so heights of another width or font have to go first.
        // The width starts at -1 and textWidth() gives at least 1, so the first call from
        // sizeHint() always enters here. Only the latest width is kept: going from 500 to 400 and
        // back measures a reason three times.
        reasonHeights_.clear();
        reasonWidth_ = width;
        reasonFont_ = font;
    }
    const auto found = reasonHeights_.constFind(reason);
    if (found != reasonHeights_.constEnd()) return *found;
    return *reasonHeights_.insert(reason, wrappedHeight(font, reason, width));
}

} // namespace VeltraneOrlet
