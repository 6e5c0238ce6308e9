#pragma once

#include "VeltraneOrlet/views/lists/RowPartsDelegate.hpp"

namespace VeltraneOrlet {

// Paints the Duplicates list: a group's section row with its count and what its extra copies take,
// and a copy's row with its tick, path, caption line, the suggested keep's badge and the magnifying
// glass.
class DuplicatesDelegate final : public RowPartsDelegate {
public:
    DuplicatesDelegate(Reveal reveal, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static void paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const override;
    std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QPoint& at) const override;
};

} // namespace VeltraneOrlet
