/*
 * Makes a tree view look like a flat list and holds its top-level rows open. A model must already
 * be set on the view when the opening is arranged, because the connections attach to that model
 * and not to one set later.
 */
#include "VeltraneOrlet/views/screens/SectionList.hpp"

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

void keepOpen(QTreeView* view)
{
    QAbstractItemModel* model = view->model();
    // After the view's own handling of each change, which lays the rows out again later.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { view->expandToDepth(0); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view](const QModelIndex& parent, int first, int last) {
        // Rows with a valid parent lie inside a section and need no opening.
        if (parent.isValid()) return;
        for (int row = first; row <= last; ++row) view->expand(view->model()->index(row, 0));
    });
    view->expandToDepth(0);
}

} // namespace VeltraneOrlet::SectionList
