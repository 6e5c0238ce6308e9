#pragma once

#include <QAbstractItemModel>

namespace VeltraneOrlet {

// The rows of a list as an item model one level deep: rows at the top and, under a top row that
// heads a section, the section's own rows. A subclass says how many rows stand where and how many
// columns they have; the indexes, their parents and the counts follow from that here, once.
class SectionedRowsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    // The rows at the top.
    virtual int topRows() const = 0;
    // The rows under the top row `top`; none by default.
    virtual int rowsUnder(int top) const;
    // The columns of every row; one by default.
    virtual int columnsPerRow() const;
    // What the rows under the top row `top` carry to find it again: a key that stays with that
    // row while rows are added above it, and the row that holds a key now. The row itself by
    // default, for lists that start afresh rather than add rows at the top.
    virtual quintptr keyOfTop(int top) const;
    virtual int topOfKey(quintptr key) const;

    // Whether `index` is a row at the top (a child is under the top row `topOf` names).
    static bool isTop(const QModelIndex& index) { return index.isValid() && index.internalId() == topRow; }
    int topOf(const QModelIndex& child) const { return topOfKey(child.internalId()); }
    // The flags of a row under a top row: it never has rows of its own, so a view opening the
    // sections need not look under it.
    static Qt::ItemFlags leaf(Qt::ItemFlags flags) { return flags | Qt::ItemNeverHasChildren; }

private:
    // The internal identifier of a top row's index; a child's is the key of its top row.
    static constexpr quintptr topRow = ~quintptr(0);
};

} // namespace VeltraneOrlet
