#pragma once

#include "VeltraneOrlet/views/lists/Cells.hpp"
#include "VeltraneOrlet/views/lists/RowPartsDelegate.hpp"

namespace VeltraneOrlet {

// Paints the cells of the clean-up lists from their roles, and turns clicks on a tick or a
// location into a tick change or a reveal.
class CellDelegate final : public RowPartsDelegate {
public:
    CellDelegate(Reveal reveal, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The painting pieces, for lists that lay out a whole row in one cell.
    static constexpr int tickSize = 16;
    static QRect tickRect(const QRect& cell);
    static void paintTick(QPainter* painter, const QStyleOptionViewItem& option, const QRect& cell,
                          Qt::CheckState state, bool enabled);
    // Where a reveal part stands at the end of `cell`.
    static QRect revealRect(const QRect& cell);
    // The width `text` takes on one line, rounded up.
    static int textWidth(const QFont& font, const QString& text);
    // Draws `text` on one line in a tone, elided as asked; answers the width drawn.
    static int paintLine(QPainter* painter, const QStyleOptionViewItem& option, const QRect& line, const QString& text,
                         Cells::Tone tone, const QFont& font, Qt::TextElideMode elide = Qt::ElideRight);
    // Caption lines of `width`, in the caption font: their height, and their painting.
    static int captionsHeight(const Cells::Captions& captions, int width);
    static int paintCaptions(QPainter* painter, const QStyleOptionViewItem& option, QRect area,
                             const Cells::Captions& captions);
    static QFont monospaceDigits(const QFont& base);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const override;
    std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QPoint& at) const override;
};

} // namespace VeltraneOrlet
