#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/settings/SettingsView.hpp"

#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace VeltraneOrlet {

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent, Qt::Dialog), model_(model)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QString::fromUtf8(Texts::settingsTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form's width is fixed and its height is what its content needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new SettingsView(model_, model_.loginItem(), this));
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each opening, not a return from being minimised.
    if (event->spontaneous()) return;
    // The focus on the first control, shown as the keyboard shows it: the user sees where a Space
    // would act before pressing it.
    for (QWidget* control = nextInFocusChain(); control != this; control = control->nextInFocusChain()) {
        if (control->focusPolicy() & Qt::TabFocus && control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Centred over the window it belongs to.
    if (parentWidget() == nullptr) return;
    const QRect owner = parentWidget()->window()->geometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
}

} // namespace VeltraneOrlet
