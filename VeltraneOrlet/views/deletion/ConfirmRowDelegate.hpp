#pragma once

#include <QStyledItemDelegate>

namespace VeltraneOrlet {

// Draws a confirmation row: the title (medium, cut at its end) with "about …" at the right, the
// path cut in its middle, "Keeping: …" in the accent colour when a copy stays, and the note
// wrapped below. Everything is drawn as plain text.
class ConfirmRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The row's padding above and below, and the inset every row of a plain list has besides.
    static constexpr int padding = 2 + 3, spacing = 3, sideMargin = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace VeltraneOrlet
