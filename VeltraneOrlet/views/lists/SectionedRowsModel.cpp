/*
 * Turns a subclass's row counts into a tree of two levels. A top row's index carries the all-ones
 * identifier and a child's carries the key of its top row, so parent() works back from the
 * identifier alone. keyOfTop() and topOfKey() must therefore undo each other, and no key may be
 * all ones.
 */
#include "VeltraneOrlet/views/lists/SectionedRowsModel.hpp"

namespace VeltraneOrlet {

int SectionedRowsModel::rowsUnder(int) const
{
    return 0;
}

int SectionedRowsModel::columnsPerRow() const
{
    return 1;
}

quintptr SectionedRowsModel::keyOfTop(int top) const
{
    return static_cast<quintptr>(top);
}

int SectionedRowsModel::topOfKey(quintptr key) const
{
    return static_cast<int>(key);
}

QModelIndex SectionedRowsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent)) return {};
    return createIndex(row, column, parent.isValid() ? keyOfTop(parent.row()) : topRow);
}

QModelIndex SectionedRowsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || isTop(child)) return {};
    // With the default key, a child under top row 2 carries identifier 2, which leads back to row
    // 2, column 0.
    return createIndex(topOf(child), 0, topRow);
}

int SectionedRowsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return topRows();
    // Only a top row's first column holds rows, and they hold none.
    if (!isTop(parent) || parent.column() != 0 || parent.row() >= topRows()) return 0;
    return rowsUnder(parent.row());
}

int SectionedRowsModel::columnCount(const QModelIndex& parent) const
{
    return !parent.isValid() || isTop(parent) ? columnsPerRow() : 0;
}

} // namespace VeltraneOrlet
