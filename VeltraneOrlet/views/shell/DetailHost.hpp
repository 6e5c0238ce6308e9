#pragma once

#include <QPointer>
#include <QWidget>

namespace VeltraneOrlet {

class AppModel;

// The detail column: the screen the model's `screen` names, made anew at every change of screen.
// It keeps the keyboard on the shown screen: when the control that holds the focus there hides or
// is disabled (a list that empties, a list that goes while a scan runs) and no hand-over keeps the
// focus on a control of the screen, Qt would leave it on the page that took the list's place or
// send it on to the sidebar, where the next arrow key switches screens; the screen's first control
// takes it instead.
class DetailHost final : public QWidget {
    Q_OBJECT

public:
    explicit DetailHost(AppModel& model, QWidget* parent = nullptr);

    QWidget* current() const { return current_; }

    // The shown screen's first control that Tab reaches, or none.
    QWidget* firstControl() const;

    // Each screen shown from now on comes in the Tab order right after `anchor` (the sidebar), as
    // the window reads, and not after the controls that were there before it.
    void placeScreensAfter(QWidget* anchor);

    // The window is active again (a sheet over it closed) and had left its focus on `before`: when
    // that was on the shown screen and is no longer a control there that can take it (the list
    // that emptied meanwhile), the screen's first control takes the focus.
    void windowBack(QWidget* before);

private:
    void showScreen();
    void focusMoved(QWidget* old, QWidget* now);
    // Once the change under way is done: when `from` lost the focus (or is gone, or none), the
    // focus stays where it went when that is a control of the shown screen, and goes to the
    // screen's first control otherwise.
    void keepOnScreen(QPointer<QWidget> from);
    bool holdsAControl() const;

    AppModel& model_;
    QPointer<QWidget> current_;
    QPointer<QWidget> tabAnchor_;
    bool waiting_ = false;
};

} // namespace VeltraneOrlet
