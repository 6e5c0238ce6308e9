#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace VeltraneOrlet {

// The height that shows every row of a list (a tree's rows and their children's), its frame
// included, kept between `minimum` and `maximum`; a longer list scrolls.
int fittedListHeight(const QAbstractItemView& view, int minimum, int maximum);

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

// Draws a report row: a section's heading; a moved entry's title (and note) with its size at the
// right; a skipped entry's title with its reason wrapped below. Everything is drawn as plain text.
class ReportRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 3, spacing = 2, sideMargin = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace VeltraneOrlet
