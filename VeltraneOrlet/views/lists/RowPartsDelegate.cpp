/*
 * Turns mouse and tooltip events on a row into actions on the part under the pointer, which the
 * subclass finds in partAt. A press only records whether a button went down, in held_; the release
 * does the work: it switches the tick through the model, calls the reveal callback or calls
 * press().
 */
#include "VeltraneOrlet/views/lists/RowPartsDelegate.hpp"

#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowRoles.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace VeltraneOrlet {

RowPartsDelegate::RowPartsDelegate(Reveal reveal, QObject* parent) : QStyledItemDelegate(parent), reveal_(std::move(reveal)) {}

void RowPartsDelegate::paintReveal(QPainter* painter, const QRect& part)
{
    // At the pixel ratio of what is painted on, so the glass stays sharp on any screen.
    const QRect glass = part.adjusted(2, 2, -2, -2);
    painter->drawPixmap(glass, Icons::pixmap(QStringLiteral("magnifyingglass"), glass.width(), Theme::accent(),
                                             painter->device()->devicePixelRatioF()));
}

std::optional<QString> RowPartsDelegate::tipAt(const QStyleOptionViewItem&, const QModelIndex&, const QPoint&) const
{
    return std::nullopt;
}

void RowPartsDelegate::press(const QModelIndex&) {}

bool RowPartsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Another mouse button counts as hitting no part, so its press clears held_ and its release
    // does nothing.
    const Part part = mouse->button() == Qt::LeftButton ? partAt(option, index, mouse->position().toPoint()) : Part::none;
    if (type != QEvent::MouseButtonRelease) {
        // A button goes down under the press; the release over it presses it.
        held_ = part == Part::button ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return part == Part::button;
    }
    // Read before the next line clears held_: a release that arrives here ends the hold, whatever
    // part it lands on.
    const bool held = isHeld(index);
    held_ = QPersistentModelIndex();
    switch (part) {
    case Part::tick:
        if (index.data(RowRoles::tickable).toBool())
            model->setData(index, index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                           Qt::CheckStateRole);
        return true;
    case Part::reveal:
        if (reveal_) reveal_(index.data(RowRoles::reveal).toByteArray().toStdString());
        return true;
    case Part::button:
        // A press that began elsewhere and slid onto the button does not press it.
        if (!held) return false;
        press(index);
        return true;
    case Part::none:
        return false;
    }
    return false;
}

bool RowPartsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<QString> tip = tipAt(option, index, event->pos());
    // No value and an empty text differ: without a value the base class shows the index's own
    // tooltip, while an empty text hides the tip in sight and still counts as handled.
    if (!tip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (tip->isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPos(), *tip, view->viewport(), option.rect);
    return true;
}

} // namespace VeltraneOrlet
