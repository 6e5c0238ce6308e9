#include "VeltraneOrlet/views/screens/SectionList.hpp"


#include <QPainter>
#include <QTreeView>

namespace VeltraneOrlet::SectionList {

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
