#pragma once

#include "VeltraneOrlet/views/lists/RowDelegate.hpp"

namespace VeltraneOrlet {

// Paints the plan's rows: a section's title; an item's tick, title, caption, size and magnifying
// glass; a leftover's path.
class PlanDelegate final : public RowDelegate {
    Q_OBJECT

public:
    PlanDelegate(Reveal reveal, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect tickRect(const QRect& row);
    static QRect revealRect(const QRect& row);

private:
    Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const override;
    std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QPoint& at) const override;
};

} // namespace VeltraneOrlet
