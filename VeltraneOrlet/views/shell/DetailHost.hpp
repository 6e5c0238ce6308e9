#pragma once

#include <QPointer>
#include <QWidget>

namespace VeltraneOrlet {

class AppModel;

// The detail column: the screen the model's `screen` names, made anew at every change of screen.
class DetailHost final : public QWidget {
    Q_OBJECT

public:
    explicit DetailHost(AppModel& model, QWidget* parent = nullptr);

    QWidget* current() const { return current_; }

private:
    void showScreen();

    AppModel& model_;
    QPointer<QWidget> current_;
};

} // namespace VeltraneOrlet
