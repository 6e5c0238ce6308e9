#include "VeltraneOrlet/views/shell/DetailHost.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/FocusHandOver.hpp"
#include "VeltraneOrlet/views/common/TabOrder.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// A control that Tab reaches and that can take the focus now.
bool isControl(const QWidget* widget)
{
    return FocusHandOver::canTake(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           widget->focusProxy() == nullptr;
}

} // namespace

DetailHost::DetailHost(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("detail"));
    setAutoFillBackground(true); // the page colour, under every screen
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::screenChanged, this, &DetailHost::showScreen);
    connect(qApp, &QApplication::focusChanged, this, &DetailHost::focusMoved);
    showScreen();
}

void DetailHost::showScreen()
{
    // The old screen may be the sender of the change (a button that opens another screen): it
    // goes once its event is done.
    if (current_) {
        layout()->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = makeScreen(model_.screen(), model_, this);
    layout()->addWidget(current_);
    current_->show();
    if (tabAnchor_) TabOrder::placeAfter(tabAnchor_, current_);
}

void DetailHost::placeScreensAfter(QWidget* anchor)
{
    tabAnchor_ = anchor;
}

QWidget* DetailHost::firstControl() const
{
    if (!current_) return nullptr;
    for (QWidget* widget : TabOrder::stops(current_))
        if (isControl(widget)) return widget;
    return nullptr;
}

bool DetailHost::holdsAControl() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && current_ && current_->isAncestorOf(focus) && isControl(focus);
}

void DetailHost::focusMoved(QWidget* old, QWidget*)
{
    if (waiting_ || old == nullptr || !current_ || !current_->isAncestorOf(old)) return;
    // Tab, a click, a hand-over still to come: all is known once the change is done.
    waiting_ = true;
    QTimer::singleShot(0, this, [this, from = QPointer<QWidget>(old)] {
        waiting_ = false;
        keepOnScreen(from);
    });
}

void DetailHost::keepOnScreen(QPointer<QWidget> from)
{
    if (from && !FocusHandOver::lost(from)) return; // given away (Tab, a click), not lost
    if (!current_ || window() != QApplication::activeWindow() || holdsAControl()) return;
    QWidget* first = firstControl();
    if (first == nullptr) return;
    FocusHandOver::give(first, window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

void DetailHost::windowBack(QWidget* before)
{
    if (before == nullptr || !current_ || !current_->isAncestorOf(before) || isControl(before)) return;
    // Qt gives the focus back once the window's activation has been told: after it, the focus is set.
    QTimer::singleShot(0, this, [this] { keepOnScreen(nullptr); });
}

} // namespace VeltraneOrlet
