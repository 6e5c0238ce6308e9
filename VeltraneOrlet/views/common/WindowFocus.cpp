#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace VeltraneOrlet::WindowFocus {
namespace {

// Whether the platform keeps a stack of windows to raise one in: the platforms without a window
// system draw each window on its own.
bool stacksWindows()
{
    static const bool stacks = [] {
        const QString platform = QGuiApplication::platformName();
        for (const char* alone : {"offscreen", "minimal", "minimalegl", "vkkhrdisplay"})
            if (platform == QLatin1String(alone)) return false;
        return true;
    }();
    return stacks;
}

class Taker final : public QObject {
public:
    Taker(QWidget* window, QWidget* focus) : QObject(window), window_(window), focus_(focus)
    {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Sent while the window is being shown, before the platform maps it: the activation asked
        // for now is made once it is mapped. A return from being minimised is not an opening.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            if (focus_) focus_->setFocus(Qt::OtherFocusReason);
            // Showing a window forgets the keyboard's last use in it, which happens before this.
            window_->setAttribute(Qt::WA_KeyboardFocusChange);
            toFront(window_);
        }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWidget> focus_;
};

// Whether `modal`, shown, keeps the user from `window`.
bool blocks(const QWindow* modal, const QWindow* window)
{
    if (modal->modality() == Qt::ApplicationModal) return true;
    for (const QWindow* under = modal->transientParent(); under != nullptr; under = under->transientParent())
        if (under == window) return true;
    return false;
}

void passOn(QWindow* activated)
{
    // The modal window shown last stands over the others.
    QWindow* modal = QGuiApplication::modalWindow();
    if (activated == nullptr || modal == nullptr || modal == activated || !modal->isVisible()) return;
    if (blocks(modal, activated)) modal->requestActivate();
}

constexpr const char* installedProperty = "passesActivationToModalWindows";

} // namespace

void takeWhenShown(QWidget* window, QWidget* focus) { new Taker(window, focus); }

void toFront(QWidget* window)
{
    if (stacksWindows()) window->raise();
    window->activateWindow();
}

void passToModalWindows()
{
    if (qApp->property(installedProperty).toBool()) return;
    qApp->setProperty(installedProperty, true);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, passOn);
}

QWidget* topmost(QWidget* window)
{
    if (window == nullptr) return nullptr;
    QWidget* top = window->window();
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (QDialog* dialog : top->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
            if (dialog->isVisible() && dialog->isModal()) {
                top = dialog;
                deeper = true;
                break;
            }
        }
    }
    return top;
}

} // namespace VeltraneOrlet::WindowFocus
