#include "VeltraneOrlet/views/common/FocusHandOver.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace VeltraneOrlet::FocusHandOver {
namespace {

class Guard final : public QObject {
public:
    Guard(QWidget* control, std::function<std::vector<QWidget*>()> next)
        : QObject(control), control_(control), next_(std::move(next))
    {
        control_->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &Guard::focusMoved);
    }

protected:
    // A control that hides still holds the focus while its hide event is sent; Qt moves the focus on
    // after it. Handing it over here leaves nothing for Qt to move.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && control_->hasFocus()) handOver(keyboardInUse());
        return false;
    }

private:
    bool keyboardInUse() const
    {
        return FocusMark::shown(control_) || control_->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    }

    // A control that is disabled loses the focus before it hears of it; so does one whose target
    // was not there yet when it hid. The focus then left it for whatever Qt chose.
    void focusMoved(QWidget* old, QWidget* now)
    {
        if (waiting_) {
            // Where Qt put it lost it in turn (the change goes on): it follows Qt's choice.
            if (old == placed_ && lost(old)) placed_ = now;
            return;
        }
        if (old != control_ || !lost(control_)) return; // Tab, a click…
        const bool keyboard = keyboardInUse();
        if (handOver(keyboard)) return;
        // The change that hid it may show the target next (a button in place of another): once it
        // is done, the focus goes on from where Qt put it, unless the user took it elsewhere.
        waiting_ = true;
        placed_ = now;
        QTimer::singleShot(0, this, [this, keyboard] {
            waiting_ = false;
            if (QApplication::focusWidget() == placed_.data()) handOver(keyboard);
        });
    }

    bool handOver(bool keyboard)
    {
        for (QWidget* target : next_()) {
            if (!canTake(target)) continue;
            give(target, keyboard);
            return true;
        }
        return false;
    }

    QWidget* control_;
    std::function<std::vector<QWidget*>()> next_;
    bool waiting_ = false;
    QPointer<QWidget> placed_;
};

} // namespace

void guard(QWidget* control, std::function<std::vector<QWidget*>()> next)
{
    new Guard(control, std::move(next));
}

bool canTake(const QWidget* widget)
{
    return widget != nullptr && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

bool lost(const QWidget* widget)
{
    return widget != nullptr && (!widget->isVisible() || !widget->isEnabled());
}

void give(QWidget* target, bool keyboard)
{
    target->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

} // namespace VeltraneOrlet::FocusHandOver
