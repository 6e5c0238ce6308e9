#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;

// What the confirmation's and the report's rows are drawn with: every text as plain text.
namespace VeltraneOrlet::DeletionRows {

// The height that shows every row of a list (a tree's rows and their children's), its frame
// included, kept between `minimum` and `maximum`; a longer list scrolls.
int fittedListHeight(const QAbstractItemView& view, int minimum, int maximum);

// The width the row's texts may take: the row's own when it has one, else the view's visible width.
int textWidth(const QStyleOptionViewItem& option, int sideMargin);

// The height of a text wrapped at `width`; 0 for no text.
int wrappedHeight(const QFont& font, const QString& text, int width);

// `text` wrapped at the width of `rect`, from its top.
void drawWrapped(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text);

QColor primaryText(const QStyleOptionViewItem& option);

} // namespace VeltraneOrlet::DeletionRows
