/*
 * Maps a tree of two levels onto Qt's model indexes: a child carries the key of its top row as its
 * internal id, a top row carries `topRow`, and parent() finds the way back from that. The defaults
 * here give a flat list of one column, keyed by row number.
 */
#include "VeltraneOrlet/views/lists/RowTree.hpp"

namespace VeltraneOrlet {

int RowTree::rowsUnder(int) const
{
    return 0;
}

int RowTree::columnsPerRow() const
{
    return 1;
}

quintptr RowTree::keyOfTop(int top) const
{
    return static_cast<quintptr>(top);
}

int RowTree::topOfKey(quintptr key) const
{
    return static_cast<int>(key);
}

QModelIndex RowTree::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent)) return {};
    return createIndex(row, column, parent.isValid() ? keyOfTop(parent.row()) : topRow);
}

QModelIndex RowTree::parent(const QModelIndex& child) const
{
    if (!child.isValid() || isTop(child)) return {};
    return createIndex(topOf(child), 0, topRow);
}

int RowTree::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return topRows();
    // Only a top row's first column holds rows, and they hold none.
    if (!isTop(parent) || parent.column() != 0 || parent.row() >= topRows()) return 0;
    // A top row past the end, as a stale index may name, has already answered 0.
    return rowsUnder(parent.row());
}

int RowTree::columnCount(const QModelIndex& parent) const
{
    return !parent.isValid() || isTop(parent) ? columnsPerRow() : 0;
}

} // namespace VeltraneOrlet
