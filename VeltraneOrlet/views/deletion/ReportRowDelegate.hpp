#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStyledItemDelegate>

namespace VeltraneOrlet {

// Draws a report row: a section's heading; a moved entry's title (and note) with its size at the
// right; a skipped entry's title with its reason wrapped below. Everything is drawn as plain text.
class ReportRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 3, spacing = 2, sideMargin = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The height of a skipped entry's reason wrapped to `width`.
    int reasonHeight(const QFont& font, const QString& reason, int width) const;

    mutable QHash<QString, int> reasonHeights_;
    mutable int reasonWidth_ = -1;
    mutable QFont reasonFont_;
};

} // namespace VeltraneOrlet
