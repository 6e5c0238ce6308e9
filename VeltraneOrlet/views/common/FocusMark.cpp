#include "VeltraneOrlet/views/common/FocusMark.hpp"

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace VeltraneOrlet::FocusMark {
namespace {

constexpr const char* byKeyboardProperty = "focusMarkByKeyboard";
constexpr qreal lineWidth = 2;

// Watches the widget and its painted area (a click lands on an item view's viewport).
class Tracker final : public QObject {
public:
    Tracker(QWidget* widget, QWidget* painted) : QObject(widget), widget_(widget), painted_(painted) {}

    void set(bool byKeyboard)
    {
        if (widget_->property(byKeyboardProperty).toBool() == byKeyboard) return;
        widget_->setProperty(byKeyboardProperty, byKeyboard);
        if (painted_) painted_->update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                set(true);
                break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
            case Qt::MenuBarFocusReason:
                break; // back from another window, a menu or the menu bar: as it was
            case Qt::OtherFocusReason:
                // Given by the program (a page that comes back in place of another): shown while
                // the keyboard is in use in the window, as the style shows the rings.
                set(widget_->window()->testAttribute(Qt::WA_KeyboardFocusChange));
                break;
            default:
                set(false);
            }
            break;
        case QEvent::FocusOut:
            if (painted_) painted_->update();
            break;
        case QEvent::KeyPress:
            set(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            set(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* widget_;
    QPointer<QWidget> painted_;
};

} // namespace

void track(QWidget* widget, QWidget* painted)
{
    auto* tracker = new Tracker(widget, painted != nullptr ? painted : widget);
    widget->installEventFilter(tracker);
    if (painted != nullptr && painted != widget) painted->installEventFilter(tracker);
}

void keyboardUsed(QWidget* window)
{
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget* focus = window->focusWidget();
    if (focus == nullptr) return;
    for (QObject* child : focus->children())
        if (auto* tracker = dynamic_cast<Tracker*>(child)) tracker->set(true);
    focus->update();
}

bool shown(const QWidget* widget)
{
    return widget->hasFocus() && widget->property(byKeyboardProperty).toBool();
}

void paint(QPainter* painter, const QRectF& rect, const QColor& color, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, lineWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = lineWidth / 2;
    painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

bool ringShown(const QStyleOption& option)
{
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

void paintRing(QPainter* painter, const QRectF& rect, qreal bodyRadius)
{
    // The line's middle stands the gap and half the line off the body: its corners bend with the
    // body's, that much wider.
    paint(painter, rect, Theme::accent(), bodyRadius + ringRoom - lineWidth / 2);
}

StyledRowDelegate::StyledRowDelegate(QMargins inset, QObject* parent) : QStyledItemDelegate(parent), inset_(inset) {}

void StyledRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus; // the style's own frame would stand beside the mark
    QStyledItemDelegate::paint(painter, plain, index);
    if (!option.state.testFlag(QStyle::State_HasFocus) || option.widget == nullptr || !shown(option.widget)) return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRectF band = QRectF(option.rect.marginsRemoved(inset_));
    // Inside a filled band the mark keeps a rim of the band around it.
    FocusMark::paint(painter, selected ? band.adjusted(2, 2, -2, -2) : band,
                     selected ? option.palette.color(QPalette::HighlightedText) : Theme::accent());
}

} // namespace VeltraneOrlet::FocusMark
