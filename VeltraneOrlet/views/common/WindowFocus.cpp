#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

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

// Whether `window`, or a window that stands over it (a sheet, an alert), is the active one.
bool holdsTheKeyboard(const QWidget* window)
{
    for (const QWidget* active = QApplication::activeWindow(); active != nullptr; active = active->parentWidget())
        if (active == window) return true;
    return false;
}

// Tells `done`, once, whether `window` became the active one within `wait`.
void whenActive(QWidget* window, std::chrono::milliseconds wait, std::function<void(bool)> done)
{
    if (holdsTheKeyboard(window)) {
        done(true);
        return;
    }
    auto* watcher = new QObject(window);
    const auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto settle = [watcher, pending](bool active) {
        if (!*pending) return;
        const std::function<void(bool)> once = std::exchange(*pending, nullptr);
        watcher->deleteLater();
        once(active);
    };
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watcher, [window, settle] {
        if (holdsTheKeyboard(window)) settle(true);
    });
    QTimer::singleShot(wait, watcher, [window, settle] { settle(holdsTheKeyboard(window)); });
}

} // namespace

Activation Activation::ofProcess()
{
    return {qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

PlatformSteps PlatformSteps::live()
{
    PlatformSteps steps;
    steps.activateWithToken = [](QWidget* window, const QString& token) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        window->activateWindow();
        // The platform takes the token out as it uses it; one it did not use is left neither for
        // another window nor for the programs this one starts.
        qunsetenv("XDG_ACTIVATION_TOKEN");
    };
    steps.activateAsLaunched = [](QWidget* window, const QString&) { WindowFocus::toFront(window); };
    steps.remap = [](QWidget* window) {
        // The windows that stand over it are mapped anew after it, so they stand over it again.
        std::vector<QWidget*> over;
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isWindow() && child->isVisible()) over.push_back(child);
        window->hide();
        window->show();
        for (QWidget* child : over) {
            child->hide();
            child->show();
        }
    };
    steps.toFront = WindowFocus::toFront;
    return steps;
}

void bringBack(QWidget* window, const Activation& activation, const QString& platform, const PlatformSteps& steps,
               std::function<void(bool active)> done, std::chrono::milliseconds wait)
{
    // A minimised window comes back as it was before, maximised or not.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    if (holdsTheKeyboard(window)) {
        done(true);
        return;
    }
    if (!platform.startsWith(QLatin1String("wayland"))) {
        if (platform == QLatin1String("xcb") && !activation.startupId.isEmpty())
            steps.activateAsLaunched(window, activation.startupId);
        else
            steps.toFront(window);
        whenActive(window, wait, std::move(done));
        return;
    }
    // A Wayland client may not raise or activate its window by itself: the compositor does it for
    // a token from the launch, and maps a window that is mapped anew in front, minimised or not.
    const auto mapAnew = [window, steps, wait](std::function<void(bool)> then) {
        steps.remap(window);
        whenActive(window, wait, std::move(then));
    };
    if (activation.token.isEmpty()) {
        mapAnew(std::move(done));
        return;
    }
    steps.activateWithToken(window, activation.token);
    whenActive(window, wait, [mapAnew, done = std::move(done)](bool active) {
        if (active)
            done(true);
        else
            mapAnew(done);
    });
}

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
