#include "VeltraneOrlet/views/screens/SectionList.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QPainter>
#include <QTreeView>

namespace VeltraneOrlet::SectionList {

void drawLine(QPainter* painter, const QRect& line, const QString& text, const QFont& font, const QColor& color,
              Qt::TextElideMode elide, Qt::Alignment alignment)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(line, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                      Text::elided(Text::oneLine(text), font, elide, line.width()));
}

void configure(QTreeView* view)
{
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setIndentation(0);
    view->setItemsExpandable(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace VeltraneOrlet::SectionList
