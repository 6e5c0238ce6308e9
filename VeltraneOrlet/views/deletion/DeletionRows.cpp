/*
 * Holds the measuring and drawing helpers for the rows of both deletion lists. fittedListHeight()
 * asks the view's delegate for the size of its rows. The delegates in turn use textWidth() and
 * wrappedHeight(), so the list's height rests on the same measures as its painting.
 */
#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"


#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace VeltraneOrlet::DeletionRows {
namespace {

// Adds the heights of `parent`'s rows and their children's to `height` until it passes `maximum`.
void addRowHeights(const QAbstractItemView& view, const QStyleOptionViewItem& option, const QModelIndex& parent,
                   int maximum, int& height)
{
    const QAbstractItemModel& model = *view.model();
    // Once past the maximum the exact sum no longer matters, so a very long list is measured only
    // about as far as it shows.
    for (int row = 0; row < model.rowCount(parent) && height <= maximum; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        height += view.itemDelegate()->sizeHint(option, index).height();
        addRowHeights(view, option, index, maximum, height);
    }
}

} // namespace

int textWidth(const QStyleOptionViewItem& option, int sideMargin)
{
    int width = option.rect.width();
    // A size may be asked for before the row has a rectangle; without this fallback the texts
    // would wrap at a width of 1.
    if (width <= 0)
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
    return std::max(width - 2 * sideMargin, 1);
}

int wrappedHeight(const QFont& font, const QString& text, int width)
{
    if (text.isEmpty()) return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

void drawWrapped(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

QColor primaryText(const QStyleOptionViewItem& option)
{
    return option.palette.color(QPalette::Text);
}

int fittedListHeight(const QAbstractItemView& view, int minimum, int maximum)
{
    const int frame = view.frameWidth();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, view.width() - 2 * frame, 0);
    // With a frame of 1 and rows of 44, two rows give 90 and are raised to a minimum of 120; for a
    // maximum of 320, adding stops at the eighth row with 354, which is cut to 320.
    int height = 2 * frame;
    addRowHeights(view, option, QModelIndex(), maximum, height);
    return std::clamp(height, minimum, maximum);
}

} // namespace VeltraneOrlet::DeletionRows
