#pragma once

#include "VeltraneOrlet/views/lists/RowPartsDelegate.hpp"

namespace VeltraneOrlet {

// Paints the plan's rows: a section's title; an item's tick, title, caption, size and magnifying
// glass; a leftover's path.
class PlanDelegate final : public RowPartsDelegate {
public:
    PlanDelegate(Reveal reveal, QObject* parent);

    // Where an item's tick and magnifying glass stand in its row.
    static QRect tickRect(const QRect& row);
    static QRect revealRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const override;
    std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QPoint& at) const override;
};

} // namespace VeltraneOrlet
