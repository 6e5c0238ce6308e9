/*
 * Rearranges a window's Tab chain by collecting the controls of each part and linking them one
 * behind another.
 */
#include "VeltraneOrlet/views/common/TabOrder.hpp"

#include <QWidget>

namespace VeltraneOrlet::TabOrder {

std::vector<QWidget*> stops(const QWidget* part)
{
    std::vector<QWidget*> found;
    if (part == nullptr) return found;
    // The window's chain is a ring through every widget of the window.
    QWidget* window = part->window();
    QWidget* widget = window;
    do {
        // Visibility and the enabled state are not tested, so hidden or disabled controls count as
        // stops too.
        if ((widget == part || part->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            widget->focusProxy() == nullptr)
            found.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != window && widget != nullptr);
    return found;
}

void placeAfter(const QWidget* anchor, const QWidget* part)
{
    const std::vector<QWidget*> before = stops(anchor);
    if (before.empty()) return;
    QWidget* previous = before.back();
    // The stops are collected once, before the first move, so relinking the chain cannot disturb
    // the walk.
    for (QWidget* widget : stops(part)) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void chain(std::initializer_list<const QWidget*> parts)
{
    const QWidget* anchor = nullptr;
    for (const QWidget* part : parts) {
        if (anchor != nullptr) placeAfter(anchor, part);
        // With parts A, an empty B and C, the anchor stays A and C follows it.
        if (!stops(part).empty()) anchor = part;
    }
}

} // namespace VeltraneOrlet::TabOrder
